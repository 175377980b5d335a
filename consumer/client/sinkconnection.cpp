/*
 * Joins a source's pin to the sink's input with one given media type and turns a failure into
 * readable text. ConnectToSink sorts a failed connection by IsTypeRefusal, and either wording
 * carries the text of DescribeMediaType, which is put together from the major type, the subtype
 * and the format block. Nothing is kept between calls.
 */
#include "sinkconnection.h"

#include <amvideo.h>
#include <uuids.h>
#include <vfwmsgs.h>

#include <cstring>

#include "comptr.h"
#include "connectedpicture.h"
#include "errortext.h"

namespace {

// FOURCC subtypes are {XXXXXXXX-0000-0010-8000-00AA00389B71}.
bool IsFourccSubtype(const GUID& subtype) {
    // Data1 is left out of the comparison because it carries the code itself.
    static const BYTE kTail[8] = {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    return subtype.Data2 == 0x0000 && subtype.Data3 == 0x0010 &&
           memcmp(subtype.Data4, kTail, sizeof(kTail)) == 0;
}

std::string GuidText(const GUID& guid) {
    // The text of a GUID is 38 characters with its braces, and the terminating null makes 39.
    wchar_t text[40];
    if (StringFromGUID2(guid, text, ARRAYSIZE(text)) == 0) return "{?}";
    return NarrowText(text);
}

std::string MajorTypeText(const GUID& major) {
    if (major == MEDIATYPE_Video) return "video";
    if (major == MEDIATYPE_Audio) return "audio";
    if (major == MEDIATYPE_Stream) return "stream";
    if (major == MEDIATYPE_Interleaved) return "interleaved";
    if (major == GUID_NULL) return "any major type";
    return "major type " + GuidText(major);
}

}  // namespace

std::string DescribeSubtype(const GUID& subtype) {
    static const struct {
        const GUID* guid;
        const char* name;
    } kNamed[] = {
        {&MEDIASUBTYPE_RGB24, "RGB24"},   {&MEDIASUBTYPE_RGB32, "RGB32"},
        {&MEDIASUBTYPE_RGB565, "RGB565"}, {&MEDIASUBTYPE_RGB555, "RGB555"},
        {&MEDIASUBTYPE_RGB8, "RGB8"},     {&MEDIASUBTYPE_ARGB32, "ARGB32"},
        {&MEDIASUBTYPE_Avi, "AVI"},       {&GUID_NULL, "any subtype"},
    };
    // The table goes first: the RGB and AVI subtypes lack the FOURCC tail and would otherwise come
    // out as bare GUIDs.
    for (const auto& named : kNamed) {
        if (subtype == *named.guid) return named.name;
    }
    if (IsFourccSubtype(subtype)) {
        char fourcc[5];
        for (int i = 0; i < 4; ++i) {
            const char c = static_cast<char>((subtype.Data1 >> (8 * i)) & 0xFF);
            fourcc[i] = (c >= 0x20 && c < 0x7F) ? c : '?';
        }
        fourcc[4] = '\0';
        return fourcc;
    }
    return GuidText(subtype);
}

std::string DescribeMediaType(const AM_MEDIA_TYPE& type) {
    std::string text = MajorTypeText(type.majortype) + " " + DescribeSubtype(type.subtype);
    // The pointer and the length are checked before the cast, so that a short block is reported by
    // its size and never read as a header.
    if (type.formattype == FORMAT_VideoInfo && type.pbFormat &&
        type.cbFormat >= sizeof(VIDEOINFOHEADER)) {
        const auto* format = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
        // The height keeps its sign, so a negative one shows as "640x-480".
        text += FormatText(" %ldx%ld (%u bits)", static_cast<long>(format->bmiHeader.biWidth),
                           static_cast<long>(format->bmiHeader.biHeight),
                           static_cast<unsigned>(format->bmiHeader.biBitCount));
    } else if (type.formattype == FORMAT_VideoInfo) {
        text += FormatText(" with a %lu-byte format block, too short for a VIDEOINFOHEADER",
                           static_cast<unsigned long>(type.cbFormat));
    } else if (type.formattype == FORMAT_VideoInfo2) {
        // Only the kind of format is named here; its size and bit count are not read.
        text += " with a VIDEOINFOHEADER2 format";
    } else if (type.formattype != GUID_NULL && type.formattype != FORMAT_None) {
        text += " with format " + GuidText(type.formattype);
    }
    if (type.bFixedSizeSamples) {
        text += FormatText(", fixed-size samples of %lu bytes",
                           static_cast<unsigned long>(type.lSampleSize));
    } else {
        text += ", variable-size samples";
    }
    return text;
}

bool IsTypeRefusal(HRESULT hr) {
    // E_INVALIDARG counts as a refusal too, so a connection that fails with it gets the message
    // listing what the sink takes.
    return hr == VFW_E_TYPE_NOT_ACCEPTED || hr == VFW_E_NO_ACCEPTABLE_TYPES || hr == E_INVALIDARG;
}

HRESULT ConnectToSink(IFilterGraph* graph, IPin* out, IBaseFilter* sink,
                      const AM_MEDIA_TYPE& type, std::string& error) {
    CInterfacePtr<IPin> input;
    HRESULT hr = sink->FindPin(L"Input", &input);
    if (FAILED(hr) || !input) {
        error = "the sink has no pin \"Input\": " + DescribeHResult(hr);
        // A success code without a pin must not reach the caller as success, so E_UNEXPECTED
        // replaces it.
        return FAILED(hr) ? hr : E_UNEXPECTED;
    }
    // ConnectDirect puts no converting filter in between, so the sink judges exactly this type.
    // Both filters must already be in the graph.
    hr = graph->ConnectDirect(out, input.Get(), &type);
    // Other success codes are folded into S_OK, and error is left as the caller passed it.
    if (SUCCEEDED(hr)) return S_OK;
    if (IsTypeRefusal(hr)) {
        error = "the sink refused the media type it was offered: " + DescribeMediaType(type) +
                FormatText("; it takes video of at least %ldx%ld pixels, in YUY2 or a format it converts, "
                           "that fits the picture the channel was named with",
                           static_cast<long>(kMinimumPictureSide), static_cast<long>(kMinimumPictureSide));
    } else {
        error = "cannot connect the source to the sink with " + DescribeMediaType(type) + ": " +
                DescribeHResult(hr);
    }
    return hr;
}
