/*
 * Builds a channel's three kernel object names from one tag.
 */
#include "consumercontrol.h"

ConsumerControlNames MakeConsumerControlNames(const std::string& tag) {
    return {"TavrinBenchControl" + tag, "TavrinBenchGo" + tag, "TavrinBenchDone" + tag};
}
