#pragma once
// The filter and pin classes of the base class library in one include. The
// source side (output pin, worker thread, source filter and stream) is the
// library baseclasses_source, which the module does not link.

#include "unknown.h"
#include "critsec.h"
#include "comptr.h"
#include "mediatype.h"
#include "basefilter.h"
#include "enumpins.h"
#include "basepin.h"
#include "enummediatypes.h"
#include "baseinputpin.h"
#include "renderedinputpin.h"
#include "baseoutputpin.h"
#include "pospassthru.h"
#include "amevent.h"
#include "amthread.h"
#include "source.h"
#include "sourcestream.h"
