// The stand-in camera module's class table, one class per offer, and its
// entry point. The tests register the classes themselves.
#include <windows.h>

#include "dllentry.h"
#include "factorytemplate.h"
#include "standincamera.h"

namespace {
// Named objects, because the table below stores their addresses, which have to stay valid while
// the module is loaded.
const CLSID kNv12 = StandInCameraClsid(CStandInOffer::Nv12);
const CLSID kMjpeg = StandInCameraClsid(CStandInOffer::Mjpeg);
const CLSID kSizes = StandInCameraClsid(CStandInOffer::Sizes);
const CLSID kUnusable = StandInCameraClsid(CStandInOffer::Unusable);
const CLSID kUnconfigurable = StandInCameraClsid(CStandInOffer::Unconfigurable);
}  // namespace

// The DirectShow base classes find this table and its count by these exact names. A row's class id
// and its creator must belong to the same offer, since the filter reports the id of the offer it
// was created with.
CFactoryTemplate g_Templates[] = {
    {L"Stand-in camera, NV12", &kNv12, CStandInCamera::CreateNv12, nullptr, nullptr},
    {L"Stand-in camera, MJPEG", &kMjpeg, CStandInCamera::CreateMjpeg, nullptr, nullptr},
    {L"Stand-in camera, sizes", &kSizes, CStandInCamera::CreateSizes, nullptr, nullptr},
    {L"Stand-in camera, unusable", &kUnusable, CStandInCamera::CreateUnusable, nullptr, nullptr},
    {L"Stand-in camera, unconfigurable", &kUnconfigurable, CStandInCamera::CreateUnconfigurable, nullptr, nullptr},
};

// Taken from the array, so a new row is counted without a change here.
int g_cTemplates = ARRAYSIZE(g_Templates);

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID pvReserved) {
    return DllEntryPoint(hInstance, dwReason, pvReserved);
}
