/*
 * Ranks video types by how well their pictures survive, and reconnects a pin pair with the best
 * type on offer. ConnectBestOffer reads the present connection, has BetterOffers collect the types
 * that rank above it, and tries them in order through Reconnect. The connection's own type is
 * copied first, since it is the way back when every offer fails.
 */
#include "typefidelity.h"

#include <uuids.h>

#include <vector>

#include "comptr.h"
#include "connectedpicture.h"
#include "mediatype.h"

int FidelityRank(const AM_MEDIA_TYPE& type) {
    if (type.majortype != MEDIATYPE_Video) return -1;
    CConnectedPicture picture;
    if (FAILED(ReadConnectedPicture(type, &picture)) ||
        !HasLayablePicture(picture, DeclaredSampleSize(type, picture))) {
        return -1;
    }
    switch (picture.format) {
    case CPictureFormat::Yuy2:
    case CPictureFormat::Uyvy:
    case CPictureFormat::Yvyu:
    case CPictureFormat::Nv12:
    case CPictureFormat::I420:
    case CPictureFormat::Yv12: return 0;
    case CPictureFormat::P010:
    case CPictureFormat::P016: return 1;
    case CPictureFormat::Rgb24:
    case CPictureFormat::Rgb32: return 2;
    // Leaves the switch for the worst rank, as a format without a case here would.
    case CPictureFormat::Ayuv: break;
    }
    return kWorstFidelityRank;
}

namespace {

// The types out offers of a better rank than limit, best first, each rank in
// the pin's order.
std::vector<CMediaType> BetterOffers(IPin* out, int limit) {
    // Nothing beats rank 0. A connected type that has no rank (-1) stops here too, before the
    // limit becomes a vector size.
    if (limit <= 0) return {};
    std::vector<std::vector<CMediaType>> byRank(static_cast<size_t>(limit));
    CInterfacePtr<IEnumMediaTypes> types;
    if (FAILED(out->EnumMediaTypes(&types))) return {};
    for (AM_MEDIA_TYPE* type = nullptr; types->Next(1, &type, nullptr) == S_OK; type = nullptr) {
        const int rank = FidelityRank(*type);
        HRESULT hr = S_OK;
        if (rank >= 0 && rank < limit) {
            // The copy holds its own format block, so the enumerated type can be deleted on each
            // pass, whether it was taken or not.
            CMediaType copy(*type, &hr);
            if (SUCCEEDED(hr)) byRank[static_cast<size_t>(rank)].push_back(copy);
        }
        DeleteMediaType(type);
    }
    std::vector<CMediaType> offers;
    // With limit 2, offers in the order P010, NV12, RGB32, YUY2 come out as NV12, YUY2, P010.
    for (const std::vector<CMediaType>& rank : byRank) offers.insert(offers.end(), rank.begin(), rank.end());
    return offers;
}

HRESULT Reconnect(IGraphBuilder* graph, IPin* out, IPin* input, const AM_MEDIA_TYPE& type) {
    // Disconnect frees only the pin it is given, so both ends need a call.
    graph->Disconnect(input);
    graph->Disconnect(out);
    // ConnectDirect puts no converter between the pins, so the connection gets this type or fails.
    return graph->ConnectDirect(out, input, &type);
}

}  // namespace

HRESULT ConnectBestOffer(IGraphBuilder* graph, IPin* input) {
    CInterfacePtr<IPin> out;
    HRESULT hr = input->ConnectedTo(&out);
    if (FAILED(hr)) return hr;
    AM_MEDIA_TYPE connected = {};
    hr = input->ConnectionMediaType(&connected);
    if (FAILED(hr)) return hr;
    const CMediaType own(connected, &hr);
    FreeMediaType(connected);
    if (FAILED(hr)) return hr;
    const std::vector<CMediaType> offers = BetterOffers(out.Get(), FidelityRank(own));
    if (offers.empty()) return S_OK;
    for (const CMediaType& offer : offers) {
        if (SUCCEEDED(Reconnect(graph, out.Get(), input, offer))) return S_OK;
    }
    return Reconnect(graph, out.Get(), input, own);
}
