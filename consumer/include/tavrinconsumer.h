/* TavrinConsumer: the consumer's side of the Tavrin frame channel, as a plain
 * C interface for any language that can call a DLL.
 *
 * The order of calls, as the sink expects them:
 *
 *   TavrinNewChannel          a channel object, with its own last-error text
 *   TavrinCreateSink          the sink filter (registered class or module file)
 *   TavrinCreateChannel       working folder, channel name, start and ready events
 *   (add the sink to the graph)
 *   TavrinNameChannel         IFileSinkFilter::SetFileName(name, video format)
 *   TavrinConnectSink         a source's output pin to the sink's pin "Input"
 *   (pause or run the graph)
 *   TavrinOpenRegion          maps "Ox_Map" + base name
 *   TavrinRequestFrame, TavrinWaitFrame    once per frame
 *   (stop the graph, release the sink)
 *   TavrinFreeChannel         closes and removes what is left on disk
 *
 * TavrinConvertFrame turns a frame read into the format a consumer works
 * in; it needs no channel and may run on any thread.
 *
 * A second process reads from a channel that another process named with
 * TavrinAttachChannel (the owner's base name and layout), then TavrinOpenRegion
 * and the per-frame calls.
 *
 * Every function returns a TavrinStatus. After a failure,
 * TavrinGetLastError gives the channel's text: what went wrong and what to do;
 * for TavrinConvertFrame and TavrinGetConvertedBytes, which take no channel,
 * it gives the calling thread's text when passed a null channel.
 * Every text in and out is UTF-8: paths, names, the base name and the error
 * texts; the library converts to the ANSI code page inside, where the kernel
 * objects' names are made, and refuses a name that the code page cannot carry
 * whole rather than use a look-alike. Strings handed out stay valid until the next call
 * on the same channel. A channel is used by one thread at a time. COM must be
 * initialised on the calling thread for TavrinCreateSink, TavrinNameChannel
 * and TavrinConnectSink.
 *
 * The ABI is fixed: only fixed-size types, structs whose first field is their
 * size (set it to sizeof before the call), packing pinned by this header
 * whatever the caller's, functions __stdcall on x86 and exported by their
 * plain names. Later versions only add functions and append fields to
 * structs, and take the sizes of the structs of earlier versions. */
#ifndef TAVRINCONSUMER_H
#define TAVRINCONSUMER_H

#include <stdint.h>
#include <unknwn.h>

#if defined(_M_IX86) || defined(__i386__)
#define TAVRIN_CALL __stdcall
#else
#define TAVRIN_CALL
#endif

/* TAVRIN_CONSUMER_STATIC: linking the static library; TAVRIN_CONSUMER_BUILD:
 * building the DLL. */
#if defined(TAVRIN_CONSUMER_STATIC)
#define TAVRIN_API
#elif defined(TAVRIN_CONSUMER_BUILD)
#define TAVRIN_API __declspec(dllexport)
#else
#define TAVRIN_API __declspec(dllimport)
#endif

/* The structs' layout is the one stated at each, under any packing the
 * caller compiles with (#pragma pack, /Zp). */
#pragma pack(push, 8)

#ifdef __cplusplus
extern "C" {
#endif

/* Major version in the high 16 bits, minor in the low 16. A caller built
 * against this header works with any library of the same major version whose
 * minor version is at least this one. */
#define TAVRIN_CONSUMER_VERSION_MAJOR 1
#define TAVRIN_CONSUMER_VERSION_MINOR 5
#define TAVRIN_CONSUMER_VERSION \
    ((uint32_t)((TAVRIN_CONSUMER_VERSION_MAJOR << 16) | TAVRIN_CONSUMER_VERSION_MINOR))

typedef int32_t TavrinStatus;

#define TAVRIN_OK 0
/* TavrinWaitFrame: the interrupt event came first; nothing was read and the
 * request stands, so the caller may wait again. */
#define TAVRIN_INTERRUPTED 1
/* A null pointer, a struct size too small, a format that is no usable
 * VIDEOINFOHEADER. */
#define TAVRIN_E_ARGUMENT (-1)
/* A call out of order: no channel created or attached, no region open. */
#define TAVRIN_E_STATE (-2)
#define TAVRIN_E_MEMORY (-3)
/* A system call failed; the text names it and the system's reason. Also an
 * unexpected exception inside the library, which never reaches the caller. */
#define TAVRIN_E_SYSTEM (-4)
/* No frame within the time-out of its request. */
#define TAVRIN_E_TIMEOUT (-5)
/* The mapping "Ox_Map" + base name does not exist: the graph is not paused or
 * running yet, or the sink could not make its backing file. */
#define TAVRIN_E_NO_MAPPING (-6)
/* The frame header breaks the rule of TavrinWaitFrame: it does not fit the
 * layout or the mapping. */
#define TAVRIN_E_HEADER (-7)
/* The sink refused the channel name or the video format (SetFileName),
 * among others because a reader's view keeps the region at a smaller size
 * than the format needs (ERROR_USER_MAPPED_FILE). */
#define TAVRIN_E_NAME_REFUSED (-8)
/* The sink refused the media type of the connection; or, from
 * TavrinNameChannel*, a format whose rows differ from those of the type its
 * pin is connected with (VFW_E_TYPE_NOT_ACCEPTED). */
#define TAVRIN_E_TYPE_REFUSED (-9)
/* The object given as the sink is no Tavrin sink, or the connection failed for
 * another reason than the type. */
#define TAVRIN_E_SINK (-10)
/* TavrinCreateChannel: the channel's events exist already, another consumer
 * uses the name. TavrinNameChannel* and TavrinCheckGraphEvent: another sink
 * holds the channel, or another process of the session made an object under
 * the sinks' claim name (ERROR_BUSY); a channel has one sink at a time. */
#define TAVRIN_E_IN_USE (-11)
/* TavrinAttachChannel: the owner's events do not exist. TavrinNameChannel*
 * on a paused or running sink, and TavrinCheckGraphEvent: the sink found no
 * events of the channel's name (ERROR_FILE_NOT_FOUND); TavrinCheckGraphEvent
 * also: access denied (ERROR_ACCESS_DENIED), as a rule by the events'
 * security, which does not grant the sink's process SYNCHRONIZE on Ox_Start
 * and EVENT_MODIFY_STATE on Ox_Ready. No frame is asked for or announced. */
#define TAVRIN_E_NO_CHANNEL (-12)
/* TavrinCreateSink: the sink's class is not registered. */
#define TAVRIN_E_NOT_REGISTERED (-13)
/* TavrinCreateSink: the module file is missing, does not load, or offers no
 * sink. */
#define TAVRIN_E_MODULE (-14)
/* Since 1.4. TavrinNameChannel* and TavrinCheckGraphEvent: a mapping of the
 * channel's name exists that is not the sink's: another process of the
 * session made it (ERROR_ALREADY_EXISTS). The sink lays no frame into it. */
#define TAVRIN_E_MAPPING_TAKEN (-15)

typedef struct TavrinChannel TavrinChannel;

/* A YUY2 picture size, for TavrinNameChannel. */
typedef struct TavrinVideoFormat {
    uint32_t structSize; /* sizeof(TavrinVideoFormat) */
    int32_t width;       /* pixels, even */
    int32_t height;      /* rows, positive (bottom-up, as the sink takes it) */
} TavrinVideoFormat;

/* The shape of every frame of a channel, as the sink derives it from the
 * format: the same rule on both sides. */
typedef struct TavrinLayout {
    uint32_t structSize; /* sizeof(TavrinLayout) */
    int32_t width;       /* pixels per row the header reports */
    int32_t height;      /* rows the header reports */
    int32_t rowBytes;    /* bytes from one row to the next, alignment included */
} TavrinLayout;

/* TavrinFrame.flags: the frame has fewer rows than the layout (height less
 * than the layout's height); the sink laid its leading rows only, because
 * the connection's pictures have fewer rows or a sample or the region could
 * not hold more. */
#define TAVRIN_FRAME_CUT 0x1u

/* One frame, filled by TavrinWaitFrame. The same offsets in both bitnesses:
 * 0 structSize, 4 width, 8 height, 12 rowBytes, 16 dataLength, 20 latencyUs,
 * 24 frameCounter, 32 pixels, 40 flags; 48 bytes. */
typedef struct TavrinFrame {
    uint32_t structSize;   /* sizeof(TavrinFrame), or TAVRIN_FRAME_SIZE_1_0 */
    int32_t width;         /* from the frame header: the layout's width */
    int32_t height;        /* rows laid, from the frame header: 1 to the layout's height */
    int32_t rowBytes;      /* from the channel's layout */
    int32_t dataLength;    /* bytes the sample held, from the frame header */
    uint32_t latencyUs;    /* microseconds from the request to the ready signal */
    uint64_t frameCounter; /* frames read on this channel so far, 1 for the first */
    /* height rows of rowBytes bytes in the shared region, first row first.
     * Valid until the next call of TavrinRequestFrame, TavrinOpenRegion,
     * TavrinAttachChannel, TavrinCreateChannel, TavrinNameChannel or
     * TavrinNameChannelVideoInfo (which may unmap the region), TavrinCloseChannel
     * or TavrinFreeChannel on the channel. */
    const uint8_t* pixels;
    /* Since 1.1. TAVRIN_FRAME_CUT or 0; 64 bits, so that it lies at 40 in
     * both bitnesses. */
    uint64_t flags;
} TavrinFrame;

/* The size of TavrinFrame in version 1.0, which had no flags: a caller built
 * against 1.0 passes it, and TavrinWaitFrame writes the fields it has. */
#define TAVRIN_FRAME_SIZE_1_0 40u

/* The library's version, TAVRIN_CONSUMER_VERSION of its build. */
TAVRIN_API TavrinStatus TAVRIN_CALL TavrinGetVersion(uint32_t* version);

/* A new, empty channel object. */
TAVRIN_API TavrinStatus TAVRIN_CALL TavrinNewChannel(TavrinChannel** channel);

/* Closes the channel (TavrinCloseChannel) and frees it; null is allowed. */
TAVRIN_API TavrinStatus TAVRIN_CALL TavrinFreeChannel(TavrinChannel* channel);

/* The text of the channel's last failure; "" when none. Since 1.5, for a
 * null channel: the text of the calling thread's last failed
 * TavrinGetConvertedBytes or TavrinConvertFrame, valid until that thread
 * next calls either ("" when none; an earlier version returns
 * TAVRIN_E_ARGUMENT). Those calls leave every channel's text as it was. */
TAVRIN_API TavrinStatus TAVRIN_CALL TavrinGetLastError(const TavrinChannel* channel,
                                                      const char** text);

/* A new sink filter with one reference for the caller: from the module file at
 * modulePath (UTF-8; loaded, not registered), or from the registered class
 * {6B2E41D7-3C95-4A08-9F1E-72D0C58A3B64} when modulePath is null. A loaded
 * module stays with the channel; release every sink made from it before the
 * channel is freed. */
TAVRIN_API TavrinStatus TAVRIN_CALL TavrinCreateSink(TavrinChannel* channel, const char* modulePath,
                                                    IUnknown** sink);

/* Makes a private working folder in the user's temp folder, chooses the
 * channel name in it and creates the start and ready events. The sink takes
 * the name in the ANSI code page, so where the temp folder's path holds a
 * character the code page lacks, or is too long, the folder goes into its
 * short (8.3) form, else into the Windows temp folder, the user's alone.
 * First removes the working folders that no process holds any more (of a
 * process killed), never through a link or junction. */
TAVRIN_API TavrinStatus TAVRIN_CALL TavrinCreateChannel(TavrinChannel* channel);

/* Names the channel on sink (its IFileSinkFilter) with a YUY2 format of the
 * given size; the connection's media type follows from it. When the format's
 * layout differs from the one the region was mapped for, or its region is
 * larger than the mapped one, the region is unmapped first (a view of the old
 * region would keep it at its old size): call TavrinOpenRegion again once the
 * graph is paused or runs. */
TAVRIN_API TavrinStatus TAVRIN_CALL TavrinNameChannel(TavrinChannel* channel, IUnknown* sink,
                                                     const TavrinVideoFormat* format);

/* The same with a whole VIDEOINFOHEADER of videoInfoBytes bytes, as a source
 * proposes it (rcTarget, biSizeImage and frame time kept), unmapping alike.
 * The sink refuses, as TAVRIN_E_ARGUMENT, a picture that is not of positive
 * width and height, a target rectangle that is inverted or reaches outside
 * the bitmap, sizes beyond 32 bits and a region over 256 MiB. */
TAVRIN_API TavrinStatus TAVRIN_CALL TavrinNameChannelVideoInfo(TavrinChannel* channel,
                                                              IUnknown* sink,
                                                              const void* videoInfoHeader,
                                                              uint32_t videoInfoBytes);

/* Connects sourcePin (an output pin, IPin) directly to the sink's pin "Input"
 * with the first type the source proposes of the named format's subtype and
 * layout; else with the first it proposes that the sink converts to YUY2
 * (UYVY, YVYU, NV12, I420, YV12, RGB24, RGB32 of the named size); else with
 * the media type of the named format: video, the format's FOURCC. Each with
 * fixed-size samples. The sink must be in a graph. */
TAVRIN_API TavrinStatus TAVRIN_CALL TavrinConnectSink(TavrinChannel* channel, IUnknown* sink,
                                                     IUnknown* sourcePin);

/* In a second process: opens the events of the channel whose base name
 * (UTF-8) another process got from TavrinGetBaseName, for frames of layout.
 * When the owner names its channel with another layout, attach anew. A base
 * name with a character the ANSI code page lacks is TAVRIN_E_NAME_REFUSED. */
TAVRIN_API TavrinStatus TAVRIN_CALL TavrinAttachChannel(TavrinChannel* channel,
                                                       const char* baseName,
                                                       const TavrinLayout* layout);

/* Once the graph is paused or running: maps the sink's region for reading;
 * again after a TavrinNameChannel* of another layout. */
TAVRIN_API TavrinStatus TAVRIN_CALL TavrinOpenRegion(TavrinChannel* channel);

/* Asks for the next frame: resets the ready event and signals the start
 * event, and the sink lays the next frame it receives. After a wait that
 * timed out or was interrupted, it first takes back the start event: when
 * the sink had already taken that request, its frame answers this one, and
 * no second signal lets the sink overwrite it while the caller reads it. */
TAVRIN_API TavrinStatus TAVRIN_CALL TavrinRequestFrame(TavrinChannel* channel);

/* Waits for the ready event until timeoutMs have passed since the last
 * request, checks the header and fills frame. The rule: the header's width is
 * the layout's, its height between 1 and the layout's height, its rows lie
 * inside the mapped region, and dataLength covers their pictures (height x
 * width x 2, as a source that leaves out alignment bytes counts them).
 * A frame of fewer rows is cut: height is the rows laid and flags has
 * TAVRIN_FRAME_CUT. Any other header is TAVRIN_E_HEADER, except right after
 * the format changed: a request made before the region was mapped anew can be
 * answered into the old region, and such a header is asked for once more
 * within the same time-out. frame->structSize
 * is sizeof(TavrinFrame) or TAVRIN_FRAME_SIZE_1_0; only the fields inside it
 * are written. interruptEvent, a HANDLE or null, ends the wait early with
 * TAVRIN_INTERRUPTED. */
TAVRIN_API TavrinStatus TAVRIN_CALL TavrinWaitFrame(TavrinChannel* channel, uint32_t timeoutMs,
                                                   void* interruptEvent, TavrinFrame* frame);

/* Since 1.4: what an event taken from the graph's queue
 * (IMediaEvent::GetEvent) says of the channel. A sink that cannot open its
 * channel at Pause or Run does not fail them: it queues EC_ERRORABORT (3) with
 * the reason as param1, before IMediaControl::Pause or Run returns, once until
 * the filter stops. TAVRIN_E_IN_USE: another sink or object holds the channel
 * (ERROR_BUSY); TAVRIN_E_NAME_REFUSED: the section under the channel's name
 * is smaller than the format's region, kept so by a reader's view or made so
 * by another process (ERROR_USER_MAPPED_FILE), or the name the sink was given
 * opens no channel, which SetFileName answered with the bare 123 or 206 that
 * FAILED() passes: no usable base name (ERROR_INVALID_NAME), a path too
 * long (ERROR_FILENAME_EXCED_RANGE) or a character the ANSI code page lacks
 * (ERROR_NO_UNICODE_TRANSLATION); TAVRIN_E_MAPPING_TAKEN;
 * TAVRIN_E_NO_CHANNEL: the sink cannot open the channel's events (missing,
 * or access denied);
 * TAVRIN_E_SINK for any other EC_ERRORABORT, of the sink or another filter.
 * TAVRIN_OK for every other event. The text names the reason. Once the cause
 * is gone, stop the graph and run it again. */
TAVRIN_API TavrinStatus TAVRIN_CALL TavrinCheckGraphEvent(TavrinChannel* channel, int32_t eventCode,
                                                         intptr_t param1);

/* The channel's base name, UTF-8: the channel name less its last four
 * characters. The kernel objects' names end with its ANSI form, made by the
 * sink's rule. */
TAVRIN_API TavrinStatus TAVRIN_CALL TavrinGetBaseName(const TavrinChannel* channel,
                                                     const char** baseName);

/* The channel name handed to SetFileName, UTF-8; "" while none. */
TAVRIN_API TavrinStatus TAVRIN_CALL TavrinGetChannelName(const TavrinChannel* channel,
                                                        const char** channelName);

/* The layout of the named or attached channel. */
TAVRIN_API TavrinStatus TAVRIN_CALL TavrinGetLayout(const TavrinChannel* channel,
                                                   TavrinLayout* layout);

/* Unmaps the region, closes the events and removes the working folder with the
 * backing file; the channel can be created or attached again. Release the sink
 * first: it holds the backing file while it lives. */
TAVRIN_API TavrinStatus TAVRIN_CALL TavrinCloseChannel(TavrinChannel* channel);

/* Since 1.2: the formats TavrinConvertFrame makes, for its targetFormat.
 * Each row is top row first, rows destinationStride bytes apart.
 *   BGRA32  4 bytes a pixel: B, G, R, A (always 255).
 *   BGR24   3 bytes a pixel: B, G, R (a top-down 24-bit DIB's order).
 *   RGB24   3 bytes a pixel: R, G, B.
 *   GRAY8   1 byte a pixel: the frame's Y bytes as they are.
 *   NV12    the Y plane, height rows of destinationStride bytes at
 *           destination; right behind it, at destination + destinationStride
 *           x height, the chroma plane: (height + 1) / 2 rows of
 *           destinationStride bytes, each (width + 1) / 2 pairs U, V.
 *   I420    the Y plane as for NV12; behind it the U plane, then right behind
 *           that the V plane, each (height + 1) / 2 rows of
 *           (destinationStride + 1) / 2 bytes, (width + 1) / 2 bytes used.
 *   I422    (since 1.3) planar 4:2:2, as I420 but with chroma planes of height
 *           rows: row k's U and V are those of frame row k's pairs, as they
 *           are (the YUY2 bytes de-interleaved, nothing averaged).
 * The colour matrix is BT.601 for limited-range video (Y 16-235, U and V
 * 16-240), in fixed point with 8 fractional bits, each channel rounded down
 * and limited to 0-255:
 *   c = 298 (Y - 16) + 128,  d = U - 128,  e = V - 128
 *   R = (c + 409 e) >> 8,  G = (c - 100 d - 208 e) >> 8,  B = (c + 516 d) >> 8
 * A pixel takes the U and V of its YUY2 pair; an odd last pixel of a row
 * takes those of its pair. NV12 and I420 take each chroma row from two frame
 * rows 2k and 2k + 1 as (a + b + 1) / 2, rounded down; an odd last row gives
 * its own chroma. */
#define TAVRIN_FORMAT_BGRA32 ((uint32_t)1)
#define TAVRIN_FORMAT_BGR24 ((uint32_t)2)
#define TAVRIN_FORMAT_RGB24 ((uint32_t)3)
#define TAVRIN_FORMAT_GRAY8 ((uint32_t)4)
#define TAVRIN_FORMAT_NV12 ((uint32_t)5)
#define TAVRIN_FORMAT_I420 ((uint32_t)6)
#define TAVRIN_FORMAT_I422 ((uint32_t)7)

/* Since 1.2. The bytes TavrinConvertFrame needs at destination to convert
 * frame (its width and height) into targetFormat with destinationStride:
 * every row of every plane whole, padding included. TAVRIN_E_ARGUMENT for a
 * null pointer (frame, its pixels, bytes), a frame whose structSize, width,
 * height or rowBytes cannot hold a YUY2 frame (rowBytes at least
 * (width + 1) / 2 x 4), an unknown format, or a stride that is negative or
 * less than a row's pixels (width x 4, width x 3, width; for NV12 width
 * rounded up to even). */
TAVRIN_API TavrinStatus TAVRIN_CALL TavrinGetConvertedBytes(const TavrinFrame* frame,
                                                           uint32_t targetFormat,
                                                           int32_t destinationStride,
                                                           uint64_t* bytes);

/* Since 1.2. Converts frame, height rows of rowBytes bytes of YUY2 pixels at
 * frame->pixels (a cut frame's rows laid, as TavrinWaitFrame gives them),
 * into targetFormat at destination, laid as TAVRIN_FORMAT_* describes. The
 * padding of each destination row is left as it was. destinationBytes is the
 * size of the buffer at destination; when it is less than
 * TavrinGetConvertedBytes gives, or any argument fails that function's rule,
 * the result is TAVRIN_E_ARGUMENT and nothing is written. The frame's rows
 * are read only while the frame is valid. No channel is touched: a refusal
 * sets the calling thread's text (TavrinGetLastError with a null channel),
 * as a refusal of TavrinGetConvertedBytes does. */
TAVRIN_API TavrinStatus TAVRIN_CALL TavrinConvertFrame(const TavrinFrame* frame,
                                                      uint32_t targetFormat, void* destination,
                                                      int32_t destinationStride,
                                                      uint64_t destinationBytes);

#ifdef __cplusplus
}
#endif

#pragma pack(pop)

#endif /* TAVRINCONSUMER_H */
