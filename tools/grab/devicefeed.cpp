/*
 * Finds the named capture device, adds it to the graph and settles on a YUY2 format. Build does
 * this in order, leaving the pin in m_output and, through ChooseFormat, the media type in m_type.
 * Description reads m_type, so it gives the picture size once a format has been chosen.
 */
#include "devicefeed.h"

#include <amvideo.h>
#include <oleauto.h>
#include <uuids.h>
#include <vfwmsgs.h>

#include "errortext.h"
#include "sinkconnection.h"

namespace {

// A name that cannot be read comes back as an empty string instead of an error, and Build compares
// it like any other name.
std::wstring FriendlyName(IMoniker* moniker) {
    CInterfacePtr<IPropertyBag> bag;
    if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.PPV()))) {
        return std::wstring();
    }
    VARIANT value;
    VariantInit(&value);
    std::wstring name;
    if (SUCCEEDED(bag->Read(L"FriendlyName", &value, nullptr)) && value.vt == VT_BSTR) {
        name = value.bstrVal;
    }
    // Frees the string the bag returned, so the name is copied out first.
    VariantClear(&value);
    return name;
}

// The format block's type, pointer and size are checked here because Description later casts the
// block to VIDEOINFOHEADER.
bool IsUsableType(const AM_MEDIA_TYPE& type) {
    return type.majortype == MEDIATYPE_Video && type.subtype == MEDIASUBTYPE_YUY2 &&
           type.formattype == FORMAT_VideoInfo && type.pbFormat &&
           type.cbFormat >= sizeof(VIDEOINFOHEADER);
}

}  // namespace

HRESULT CDeviceFeed::Build(IGraphBuilder* graph, std::string& error) {
    const std::string shown = NarrowText(m_name.c_str());
    CInterfacePtr<ICreateDevEnum> devices;
    HRESULT hr = CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_ICreateDevEnum, devices.PPV());
    if (FAILED(hr)) {
        error = "cannot make the system device enumerator: " + DescribeHResult(hr);
        return hr;
    }
    CInterfacePtr<IEnumMoniker> monikers;
    hr = devices->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &monikers, 0);
    // An empty category gives S_FALSE and no enumerator. That is a success code, so SUCCEEDED
    // would let it through, and a real error code is returned in its place.
    if (hr != S_OK || !monikers) {
        error = "no video capture device found on this system";
        return HRESULT_FROM_WIN32(ERROR_DEVICE_NOT_CONNECTED);
    }
    std::string seen;
    CInterfacePtr<IBaseFilter> device;
    for (CInterfacePtr<IMoniker> moniker; monikers->Next(1, &moniker, nullptr) == S_OK;) {
        const std::wstring name = FriendlyName(moniker.Get());
        // Case is ignored, and the first match ends the loop, so of two devices with the same name
        // the one listed first is used.
        if (_wcsicmp(name.c_str(), m_name.c_str()) != 0) {
            seen += (seen.empty() ? "" : ", ") + NarrowText(name.c_str());
            continue;
        }
        hr = moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, device.PPV());
        if (FAILED(hr)) {
            error = "cannot open the capture device " + shown + ": " + DescribeHResult(hr);
            return hr;
        }
        break;
    }
    if (!device) {
        error = "no video capture device named " + shown +
                (seen.empty() ? std::string() : " (found: " + seen + ")");
        return HRESULT_FROM_WIN32(ERROR_DEVICE_NOT_CONNECTED);
    }
    hr = graph->AddFilter(device.Get(), m_name.c_str());
    if (FAILED(hr)) {
        error = "cannot add the capture device to the graph: " + DescribeHResult(hr);
        return hr;
    }

    // The capture pin is the device's first output pin.
    FindFirstPin(device.Get(), PINDIR_OUTPUT, &m_output);
    if (!m_output) {
        error = "the capture device " + shown + " has no output pin";
        return E_UNEXPECTED;
    }
    hr = ChooseFormat(error);
    // ChooseFormat's text starts with a verb, "offers no YUY2 format", and gets its subject here.
    if (FAILED(hr)) error = "the capture device " + shown + " " + error;
    return hr;
}

HRESULT CDeviceFeed::ChooseFormat(std::string& error) {
    std::string offered;
    bool chosen = false;
    // Keeps an accepted type; lists the other video types in the error.
    const auto consider = [&](const AM_MEDIA_TYPE& type, bool accepted) {
        if (accepted) {
            m_type = type;
            chosen = true;
        } else if (type.majortype == MEDIATYPE_Video) {
            offered += (offered.empty() ? "" : "; ") + DescribeMediaType(type);
        }
    };
    CInterfacePtr<IAMStreamConfig> config;
    if (SUCCEEDED(m_output->QueryInterface(IID_IAMStreamConfig, config.PPV()))) {
        int count = 0, size = 0;
        if (SUCCEEDED(config->GetNumberOfCapabilities(&count, &size))) {
            // GetStreamCaps fills a buffer of the size the pin reported; at least one byte keeps
            // &caps[0] valid.
            std::string caps(static_cast<size_t>(size > 0 ? size : 1), '\0');
            for (int i = 0; i < count && !chosen; ++i) {
                AM_MEDIA_TYPE* type = nullptr;
                if (FAILED(config->GetStreamCaps(i, &type, reinterpret_cast<BYTE*>(&caps[0]))) ||
                    !type) {
                    continue;
                }
                // SetFormat is tried on usable types alone. If the pin refuses one, it joins the
                // offered list and the loop goes on.
                consider(*type, IsUsableType(*type) && SUCCEEDED(config->SetFormat(type)));
                // The pin allocated the type for the caller, so it is freed whether accepted or
                // not.
                DeleteMediaType(type);
            }
        }
    }
    // Reached when the pin has no IAMStreamConfig or none of its capabilities was taken. The type
    // found here is just remembered, without a SetFormat call.
    if (!chosen) {
        CInterfacePtr<IEnumMediaTypes> types;
        if (SUCCEEDED(m_output->EnumMediaTypes(&types))) {
            for (AM_MEDIA_TYPE* type = nullptr; !chosen && types->Next(1, &type, nullptr) == S_OK;) {
                consider(*type, IsUsableType(*type));
                DeleteMediaType(type);
            }
        }
    }
    if (!chosen) {
        error = "offers no YUY2 format" + (offered.empty() ? std::string() : " (it offers: " + offered + ")");
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    return S_OK;
}

std::string CDeviceFeed::Description() const {
    const auto* format = reinterpret_cast<const VIDEOINFOHEADER*>(m_type.Format());
    if (!format) return "device " + NarrowText(m_name.c_str());
    return FormatText("device %s, %ldx%ld", NarrowText(m_name.c_str()).c_str(),
                      static_cast<long>(format->bmiHeader.biWidth),
                      static_cast<long>(format->bmiHeader.biHeight));
}
