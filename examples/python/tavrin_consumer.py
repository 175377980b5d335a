# UNTESTED on Windows: this build has no Windows Python, so this file never
# calls the DLL here. A test keeps it in step with tavrinconsumer.h: every
# function below is checked against the DLL's exports (and on x86 against the
# bytes of its arguments), every struct against the header's fields; another
# runs its choice of the DLL in the host's python3, with Windows' path rules.
#
# TavrinConsumer from Python with ctypes, on Windows, with the
# TavrinConsumer.dll of the interpreter's bitness next to this file, or where
# the SDK has it (this file in sdk/examples/python, the DLL in sdk/x86 or
# sdk/x64). Creating the sink and the graph needs COM (comtypes or the like),
# so the example is the second process: it reads from a channel that another
# process made and named, and whose base name and layout (TavrinGetBaseName,
# TavrinGetLayout) it passed on.
import ctypes
import os
import struct
from ctypes import POINTER, Structure, byref, c_char_p, c_int32, c_uint32, c_uint64, c_void_p

def _library_path():
    """The DLL by its full path: Python 3.8 and later load a bare name from
    neither the current folder nor PATH."""
    here = os.path.dirname(os.path.abspath(__file__))
    bitness = "x64" if struct.calcsize("P") == 8 else "x86"
    places = [os.path.join(here, "TavrinConsumer.dll"),
              os.path.normpath(os.path.join(here, "..", "..", bitness, "TavrinConsumer.dll"))]
    for place in places:
        if os.path.isfile(place):
            return place
    raise FileNotFoundError("TavrinConsumer.dll (%s) is in neither %s" % (bitness, " nor ".join(places)))

# WinDLL: __stdcall on x86; on x64 WinDLL and CDLL are the same.
lib = ctypes.WinDLL(_library_path())

class TavrinVideoFormat(Structure):
    _fields_ = [("structSize", c_uint32), ("width", c_int32), ("height", c_int32)]

class TavrinLayout(Structure):
    _fields_ = [("structSize", c_uint32), ("width", c_int32), ("height", c_int32),
                ("rowBytes", c_int32)]

class TavrinFrame(Structure):
    _fields_ = [("structSize", c_uint32), ("width", c_int32), ("height", c_int32),
                ("rowBytes", c_int32), ("dataLength", c_int32), ("latencyUs", c_uint32),
                ("frameCounter", c_uint64), ("pixels", c_void_p), ("flags", c_uint64)]

TAVRIN_FRAME_CUT = 1

# The targetFormat of TavrinConvertFrame (the header describes each).
TAVRIN_FORMAT_BGRA32 = 1
TAVRIN_FORMAT_BGR24 = 2
TAVRIN_FORMAT_RGB24 = 3
TAVRIN_FORMAT_GRAY8 = 4
TAVRIN_FORMAT_NV12 = 5
TAVRIN_FORMAT_I420 = 6
TAVRIN_FORMAT_I422 = 7

def _function(name, *argtypes):
    function = getattr(lib, name)
    function.argtypes = argtypes
    function.restype = c_int32  # TavrinStatus
    return function

Channel = c_void_p
TavrinGetVersion = _function("TavrinGetVersion", POINTER(c_uint32))
TavrinNewChannel = _function("TavrinNewChannel", POINTER(Channel))
TavrinFreeChannel = _function("TavrinFreeChannel", Channel)
TavrinGetLastError = _function("TavrinGetLastError", Channel, POINTER(c_char_p))
TavrinCreateSink = _function("TavrinCreateSink", Channel, c_char_p, POINTER(c_void_p))
TavrinCreateChannel = _function("TavrinCreateChannel", Channel)
TavrinNameChannel = _function("TavrinNameChannel", Channel, c_void_p, POINTER(TavrinVideoFormat))
TavrinNameChannelVideoInfo = _function("TavrinNameChannelVideoInfo", Channel, c_void_p, c_void_p, c_uint32)
TavrinConnectSink = _function("TavrinConnectSink", Channel, c_void_p, c_void_p)
TavrinAttachChannel = _function("TavrinAttachChannel", Channel, c_char_p, POINTER(TavrinLayout))
TavrinCheckGraphEvent = _function("TavrinCheckGraphEvent", Channel, c_int32, c_void_p)
TavrinOpenRegion = _function("TavrinOpenRegion", Channel)
TavrinRequestFrame = _function("TavrinRequestFrame", Channel)
TavrinWaitFrame = _function("TavrinWaitFrame", Channel, c_uint32, c_void_p, POINTER(TavrinFrame))
TavrinGetBaseName = _function("TavrinGetBaseName", Channel, POINTER(c_char_p))
TavrinGetChannelName = _function("TavrinGetChannelName", Channel, POINTER(c_char_p))
TavrinGetLayout = _function("TavrinGetLayout", Channel, POINTER(TavrinLayout))
TavrinCloseChannel = _function("TavrinCloseChannel", Channel)
TavrinGetConvertedBytes = _function("TavrinGetConvertedBytes", POINTER(TavrinFrame), c_uint32, c_int32,
                                    POINTER(c_uint64))
TavrinConvertFrame = _function("TavrinConvertFrame", POINTER(TavrinFrame), c_uint32, c_void_p, c_int32,
                               c_uint64)

def read_frames(base_name: str, width: int, height: int, row_bytes: int, count: int):
    """Yields count frames of the channel base_name, each as its rows' bytes."""
    channel = Channel()
    if TavrinNewChannel(byref(channel)) != 0:
        raise MemoryError()
    try:
        layout = TavrinLayout(ctypes.sizeof(TavrinLayout), width, height, row_bytes)
        frame = TavrinFrame(structSize=ctypes.sizeof(TavrinFrame))
        if (TavrinAttachChannel(channel, base_name.encode("utf-8"), byref(layout)) != 0 or
                TavrinOpenRegion(channel) != 0):
            raise RuntimeError(_last_error(channel))
        for _ in range(count):
            if (TavrinRequestFrame(channel) != 0 or
                    TavrinWaitFrame(channel, 5000, None, byref(frame)) != 0):
                raise RuntimeError(_last_error(channel))
            yield ctypes.string_at(frame.pixels, frame.height * frame.rowBytes)
    finally:
        TavrinFreeChannel(channel)

def _last_error(channel):
    text = c_char_p()
    TavrinGetLastError(channel, byref(text))
    return text.value.decode("utf-8") if text.value else ""
