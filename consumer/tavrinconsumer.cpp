// The exported C functions: argument checks, then the channel's own work.
// No exception leaves them: running out of memory inside is TAVRIN_E_MEMORY,
// any other exception TAVRIN_E_SYSTEM.
#include "tavrinconsumer.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <new>

#include "channeltype.h"
#include "consumerstate.h"
#include "fromyuy2.h"

namespace {

// TavrinChannel is the handle callers hold; behind the pointer there is a CConsumerState that
// TavrinNewChannel made. The cast keeps null as null, so each exported function tests for null
// itself, before or after the cast.
CConsumerState* StateOf(TavrinChannel* channel) { return reinterpret_cast<CConsumerState*>(channel); }
const CConsumerState* StateOf(const TavrinChannel* channel) {
    return reinterpret_cast<const CConsumerState*>(channel);
}

// Runs work for state; an exception ends here, with a text that needs no
// allocation, so that nothing unwinds into the caller.
template <class Work>
TavrinStatus Guarded(CConsumerState& state, Work work) {
    // The try covers whatever work does, including its argument checks and the recording of a
    // refusal. work runs on the caller's thread before Guarded returns, which is why the lambdas
    // may capture their locals by reference.
    try {
        return work();
    } catch (const std::bad_alloc&) {
        // This handler has to stand before the catch-all, since handlers are tried in order and
        // the other would otherwise take std::bad_alloc and report TAVRIN_E_SYSTEM.
        return state.Error().FailFixed(TAVRIN_E_MEMORY, "out of memory");
    } catch (...) {
        return state.Error().FailFixed(TAVRIN_E_SYSTEM,
                                       "an unexpected exception inside the consumer library; the "
                                       "channel may be half made: close it and start again");
    }
}

// Hands out text that lives as long as the channel's next call leaves it.
TavrinStatus GiveText(const TavrinChannel* channel, const char** text,
                      const char* (CConsumerState::*which)() const) {
    // A null channel has no state to keep a text in, so the status is all the caller gets. The
    // pointer handed out belongs to the channel: callers read it or copy it, and never free it.
    if (!channel || !text) return TAVRIN_E_ARGUMENT;
    *text = (StateOf(channel)->*which)();
    return TAVRIN_OK;
}

// PlanConversion casts the caller's number straight to CTargetFormat, with no table between. If
// one of the two lists were renumbered alone, that cast would pick another format without notice;
// this stops the build instead.
static_assert(uint32_t(CTargetFormat::Bgra32) == TAVRIN_FORMAT_BGRA32 &&
                  uint32_t(CTargetFormat::Bgr24) == TAVRIN_FORMAT_BGR24 &&
                  uint32_t(CTargetFormat::Rgb24) == TAVRIN_FORMAT_RGB24 &&
                  uint32_t(CTargetFormat::Gray8) == TAVRIN_FORMAT_GRAY8 &&
                  uint32_t(CTargetFormat::Nv12) == TAVRIN_FORMAT_NV12 &&
                  uint32_t(CTargetFormat::I420) == TAVRIN_FORMAT_I420 &&
                  uint32_t(CTargetFormat::I422) == TAVRIN_FORMAT_I422,
              "the target formats are the header's");

// The text of the calling thread's last failed call that takes no channel:
// such calls may run on any thread, beside a channel's own. A fixed buffer,
// so that a thread's end frees nothing.
thread_local char t_conversionError[256] = "";

// Declared apart from its definition because GCC does not take the attribute on a definition. The
// format is argument 1 and the checked values start at argument 2, so a mismatch between text and
// values shows up at compile time.
TavrinStatus RefuseConversion(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

TavrinStatus RefuseConversion(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    // A longer text is cut to 255 characters and still ends in a null. sizeof gives the full 256
    // because t_conversionError is an array here; it would give a pointer's size if the buffer
    // became a pointer.
    vsnprintf(t_conversionError, sizeof t_conversionError, format, arguments);
    va_end(arguments);
    // The status is the same for each refusal, so callers can record the text and return in one
    // statement.
    return TAVRIN_E_ARGUMENT;
}

// The picture of frame, its target format and the bytes a conversion with
// rows destinationStride apart needs; else the refusal, with the thread's
// text, for call.
TavrinStatus PlanConversion(const char* call, const TavrinFrame* frame, uint32_t targetFormat,
                            int32_t destinationStride, CYuy2Picture& picture, CTargetFormat& format,
                            uint64_t& needed) {
    // The null test must come first, as structSize is read through the pointer. The bound is the
    // 1.0 size rather than sizeof(TavrinFrame), so a caller whose struct has only that size is
    // still served.
    if (!frame || frame->structSize < TAVRIN_FRAME_SIZE_1_0) {
        return RefuseConversion("%s: frame is null or its structSize is too small", call);
    }
    // This keeps the cast below within the enum. The test relies on BGRA32 being the lowest value
    // and I422 the highest, so a format added outside those two needs the bounds moved with it.
    if (targetFormat < TAVRIN_FORMAT_BGRA32 || targetFormat > TAVRIN_FORMAT_I422) {
        return RefuseConversion("%s: targetFormat %lu is none of the TAVRIN_FORMAT_* values", call,
                                static_cast<unsigned long>(targetFormat));
    }
    picture = {frame->pixels, frame->width, frame->height, frame->rowBytes};
    format = static_cast<CTargetFormat>(targetFormat);
    // On success needed holds the byte count and the work is done. A failure does not say whether
    // the frame or the stride was at fault, so the rest only finds the right text.
    if (ConvertedBytes(format, picture, destinationStride, needed)) return TAVRIN_OK;
    // Under the widest stride only the frame itself can fail.
    uint64_t widest = 0;
    // The same question with the stride ruled out as a cause. For a good frame 640 wide, BGRA32
    // and a stride of 2000, the first call fails because a row takes 640 x 4 = 2560 bytes, this
    // one passes, and the stride is blamed. The count in widest is not used.
    if (!ConvertedBytes(format, picture, LONG_MAX, widest)) {
        // The division in the text is a whole-number one: YUY2 stores two pixels in four bytes, so
        // an odd width takes a full last pair. Width 5 needs (5 + 1) / 2 x 4 = 12 bytes a row.
        return RefuseConversion("%s: the frame holds no YUY2 picture (pixels %s, width %ld, height %ld, "
                                "rowBytes %ld): pixels must be set, width and height positive and "
                                "rowBytes at least (width + 1) / 2 x 4",
                                call, frame->pixels ? "set" : "null", static_cast<long>(frame->width),
                                static_cast<long>(frame->height), static_cast<long>(frame->rowBytes));
    }
    return RefuseConversion("%s: destinationStride %ld is less than a row of the format's pixels at "
                            "width %ld",
                            call, static_cast<long>(destinationStride), static_cast<long>(frame->width));
}

}  // namespace

extern "C" {

TavrinStatus TAVRIN_CALL TavrinGetVersion(uint32_t* version) {
    if (!version) return TAVRIN_E_ARGUMENT;
    *version = TAVRIN_CONSUMER_VERSION;
    return TAVRIN_OK;
}

TavrinStatus TAVRIN_CALL TavrinNewChannel(TavrinChannel** channel) {
    // Without a place for the handle there is neither a channel nor a thread text to explain the
    // refusal, so the status stands alone.
    if (!channel) return TAVRIN_E_ARGUMENT;
    *channel = reinterpret_cast<TavrinChannel*>(new (std::nothrow) CConsumerState());
    // The nothrow form of new yields null when the allocation fails, so *channel is then null and
    // not left as it was. A channel received here is given back through TavrinFreeChannel, because
    // this library allocated it.
    return *channel ? TAVRIN_OK : TAVRIN_E_MEMORY;
}

TavrinStatus TAVRIN_CALL TavrinFreeChannel(TavrinChannel* channel) {
    CConsumerState* state = StateOf(channel);
    // Freeing null is a success, so a caller's cleanup can run without knowing whether the channel
    // was ever made.
    if (!state) return TAVRIN_OK;
    // Close runs under the guard while the state still exists, because Guarded writes into
    // state.Error() if something is thrown. The delete follows whatever the outcome, so the handle
    // is gone even when the status is a failure, and the text with it.
    const TavrinStatus status = Guarded(*state, [&] {
        state->Close();
        return TAVRIN_OK;
    });
    delete state;
    return status;
}

TavrinStatus TAVRIN_CALL TavrinGetLastError(const TavrinChannel* channel, const char** text) {
    // A null channel asks for the calling thread's conversion text. That text stays until the next
    // refused conversion on the same thread, as a successful one does not clear it, so it is
    // meaningful only right after a failure. With text null too, GiveText refuses.
    if (!channel && text) {
        *text = t_conversionError;
        return TAVRIN_OK;
    }
    return GiveText(channel, text, &CConsumerState::LastError);
}

TavrinStatus TAVRIN_CALL TavrinCreateSink(TavrinChannel* channel, const char* modulePath,
                                         IUnknown** sink) {
    if (!channel) return TAVRIN_E_ARGUMENT;
    CConsumerState& state = *StateOf(channel);
    // The check of sink sits inside the guard, so an exception while the refusal is being recorded
    // is caught as well. modulePath goes on to CreateSink untested.
    return Guarded(state, [&] {
        if (!sink) return state.Refuse(TAVRIN_E_ARGUMENT, "TavrinCreateSink: sink is null");
        return state.CreateSink(modulePath, sink);
    });
}

TavrinStatus TAVRIN_CALL TavrinCreateChannel(TavrinChannel* channel) {
    if (!channel) return TAVRIN_E_ARGUMENT;
    CConsumerState& state = *StateOf(channel);
    return Guarded(state, [&] { return state.Create(); });
}

TavrinStatus TAVRIN_CALL TavrinNameChannel(TavrinChannel* channel, IUnknown* sink,
                                          const TavrinVideoFormat* format) {
    if (!channel) return TAVRIN_E_ARGUMENT;
    CConsumerState& state = *StateOf(channel);
    return Guarded(state, [&] {
        if (!sink) return state.Refuse(TAVRIN_E_ARGUMENT, "TavrinNameChannel: sink is null");
        // structSize is tested before width and height are read, since a shorter struct might not
        // reach that far.
        if (!format || format->structSize < sizeof(TavrinVideoFormat)) {
            return state.Refuse(TAVRIN_E_ARGUMENT,
                                "TavrinNameChannel: format is null or its structSize is too small");
        }
        if (format->width <= 0 || format->height <= 0) {
            return state.Refuse(TAVRIN_E_ARGUMENT,
                                "TavrinNameChannel: width and height must be positive");
        }
        // Builds a YUY2 header from the two sizes and then takes the same path as
        // TavrinNameChannelVideoInfo. videoInfo is a local, so the pointer given to Name is good
        // only until Name returns.
        const VIDEOINFOHEADER videoInfo = MakeYuy2VideoInfo(format->width, format->height);
        return state.Name(sink, &videoInfo, sizeof(videoInfo));
    });
}

TavrinStatus TAVRIN_CALL TavrinNameChannelVideoInfo(TavrinChannel* channel, IUnknown* sink,
                                                   const void* videoInfoHeader,
                                                   uint32_t videoInfoBytes) {
    if (!channel) return TAVRIN_E_ARGUMENT;
    CConsumerState& state = *StateOf(channel);
    return Guarded(state, [&] {
        if (!sink) return state.Refuse(TAVRIN_E_ARGUMENT, "TavrinNameChannelVideoInfo: sink is null");
        // The header and its length are passed on as the caller gave them; only channel and sink
        // are tested here, so judging the block is left to Name.
        return state.Name(sink, videoInfoHeader, videoInfoBytes);
    });
}

TavrinStatus TAVRIN_CALL TavrinConnectSink(TavrinChannel* channel, IUnknown* sink,
                                          IUnknown* sourcePin) {
    if (!channel) return TAVRIN_E_ARGUMENT;
    CConsumerState& state = *StateOf(channel);
    return Guarded(state, [&] {
        if (!sink || !sourcePin) {
            return state.Refuse(TAVRIN_E_ARGUMENT, "TavrinConnectSink: sink or sourcePin is null");
        }
        return state.Connect(sink, sourcePin);
    });
}

TavrinStatus TAVRIN_CALL TavrinAttachChannel(TavrinChannel* channel, const char* baseName,
                                            const TavrinLayout* layout) {
    if (!channel) return TAVRIN_E_ARGUMENT;
    CConsumerState& state = *StateOf(channel);
    return Guarded(state, [&] {
        // Null is tested before the first character is read; an empty name is refused in the same
        // way as a missing one.
        if (!baseName || !*baseName) {
            return state.Refuse(TAVRIN_E_ARGUMENT, "TavrinAttachChannel: baseName is empty");
        }
        if (!layout || layout->structSize < sizeof(TavrinLayout)) {
            return state.Refuse(TAVRIN_E_ARGUMENT,
                                "TavrinAttachChannel: layout is null or its structSize is too small");
        }
        if (layout->width <= 0 || layout->height <= 0 || layout->rowBytes <= 0) {
            return state.Refuse(TAVRIN_E_ARGUMENT,
                                "TavrinAttachChannel: width, height and rowBytes must be positive");
        }
        return state.Attach(baseName, *layout);
    });
}

TavrinStatus TAVRIN_CALL TavrinCheckGraphEvent(TavrinChannel* channel, int32_t eventCode,
                                              intptr_t param1) {
    if (!channel) return TAVRIN_E_ARGUMENT;
    CConsumerState& state = *StateOf(channel);
    // intptr_t and LONG_PTR are both as wide as a pointer, so the event parameter loses nothing in
    // the cast, even when it carries an address.
    return Guarded(state, [&] { return state.CheckGraphEvent(eventCode, static_cast<LONG_PTR>(param1)); });
}

TavrinStatus TAVRIN_CALL TavrinOpenRegion(TavrinChannel* channel) {
    if (!channel) return TAVRIN_E_ARGUMENT;
    CConsumerState& state = *StateOf(channel);
    return Guarded(state, [&] { return state.OpenRegion(); });
}

TavrinStatus TAVRIN_CALL TavrinRequestFrame(TavrinChannel* channel) {
    if (!channel) return TAVRIN_E_ARGUMENT;
    CConsumerState& state = *StateOf(channel);
    return Guarded(state, [&] { return state.RequestFrame(); });
}

TavrinStatus TAVRIN_CALL TavrinWaitFrame(TavrinChannel* channel, uint32_t timeoutMs,
                                        void* interruptEvent, TavrinFrame* frame) {
    if (!channel) return TAVRIN_E_ARGUMENT;
    CConsumerState& state = *StateOf(channel);
    return Guarded(state, [&] {
        // The caller sets structSize before the call, although the frame is there to be filled. An
        // accepted frame may be as short as the 1.0 size, so code that fills it must not write
        // past structSize.
        if (!frame || frame->structSize < TAVRIN_FRAME_SIZE_1_0) {
            return state.Refuse(TAVRIN_E_ARGUMENT,
                                "TavrinWaitFrame: frame is null or its structSize is too small");
        }
        return state.WaitFrame(timeoutMs, interruptEvent, *frame);
    });
}

TavrinStatus TAVRIN_CALL TavrinGetBaseName(const TavrinChannel* channel, const char** baseName) {
    return GiveText(channel, baseName, &CConsumerState::BaseName);
}

TavrinStatus TAVRIN_CALL TavrinGetChannelName(const TavrinChannel* channel,
                                             const char** channelName) {
    return GiveText(channel, channelName, &CConsumerState::ChannelName);
}

TavrinStatus TAVRIN_CALL TavrinGetLayout(const TavrinChannel* channel, TavrinLayout* layout) {
    // The assignment below writes a whole TavrinLayout, so the caller's struct must be at least
    // that large. The channel is const here and no text is recorded, so a refusal leaves its last
    // error as it was.
    if (!channel || !layout || layout->structSize < sizeof(TavrinLayout)) return TAVRIN_E_ARGUMENT;
    *layout = StateOf(channel)->Layout();
    return TAVRIN_OK;
}

TavrinStatus TAVRIN_CALL TavrinCloseChannel(TavrinChannel* channel) {
    if (!channel) return TAVRIN_E_ARGUMENT;
    CConsumerState& state = *StateOf(channel);
    // Close leaves the CConsumerState itself allocated, so the handle still has to go to
    // TavrinFreeChannel, which calls Close once more before deleting.
    return Guarded(state, [&] {
        state.Close();
        return TAVRIN_OK;
    });
}

TavrinStatus TAVRIN_CALL TavrinGetConvertedBytes(const TavrinFrame* frame, uint32_t targetFormat,
                                                int32_t destinationStride, uint64_t* bytes) {
    const char call[] = "TavrinGetConvertedBytes";
    if (!bytes) return RefuseConversion("%s: bytes is null", call);
    CYuy2Picture picture;
    CTargetFormat format;
    uint64_t needed = 0;
    const TavrinStatus planned =
        PlanConversion(call, frame, targetFormat, destinationStride, picture, format, needed);
    // On a refusal *bytes keeps its old value, because the count is gathered in needed first.
    if (planned != TAVRIN_OK) return planned;
    *bytes = needed;
    return TAVRIN_OK;
}

TavrinStatus TAVRIN_CALL TavrinConvertFrame(const TavrinFrame* frame, uint32_t targetFormat,
                                           void* destination, int32_t destinationStride,
                                           uint64_t destinationBytes) {
    const char call[] = "TavrinConvertFrame";
    CYuy2Picture picture;
    CTargetFormat format;
    uint64_t needed = 0;
    const TavrinStatus planned =
        PlanConversion(call, frame, targetFormat, destinationStride, picture, format, needed);
    // picture and format start out uninitialised and are set only once PlanConversion has accepted
    // the arguments, so nothing below may move above this return.
    if (planned != TAVRIN_OK) return planned;
    if (!destination) return RefuseConversion("%s: destination is null", call);
    // An exact fit passes: with needed at 1000, a destinationBytes of 1000 is accepted and 999 is
    // refused. The test comes before the first write, so a refused call leaves the destination
    // untouched.
    if (needed > destinationBytes) {
        return RefuseConversion("%s: destinationBytes %llu is less than the %llu bytes the conversion "
                                "needs (TavrinGetConvertedBytes)",
                                call, static_cast<unsigned long long>(destinationBytes),
                                static_cast<unsigned long long>(needed));
    }
    // It refuses by the rules just passed, so it converts.
    ConvertYuy2Picture(format, picture, static_cast<BYTE*>(destination), destinationStride, destinationBytes);
    return TAVRIN_OK;
}

}  // extern "C"
