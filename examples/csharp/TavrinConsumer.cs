// UNTESTED: this build has no .NET, so this file is never compiled or run
// here. A test keeps it in step with tavrinconsumer.h: every function below
// is checked against the DLL's exports (and on x86 against the bytes of its
// arguments), every struct against the header's fields.
//
// TavrinConsumer from C# with P/Invoke (.NET Core 3.0 or later, for
// LPUTF8Str and PtrToStringUTF8). Put the TavrinConsumer.dll of the
// process's bitness next to the program. The sink is a COM object:
// Marshal.GetObjectForIUnknown gives the runtime callable wrapper for a
// DirectShow library's IBaseFilter, and Marshal.Release gives back the
// reference TavrinCreateSink handed out.
using System;
using System.Runtime.InteropServices;

public static class TavrinConsumer
{
    const string Dll = "TavrinConsumer.dll";
    // __stdcall on x86; x64 has one convention, which StdCall maps to.
    const CallingConvention Call = CallingConvention.StdCall;

    public const int OK = 0, INTERRUPTED = 1, E_TIMEOUT = -5, E_HEADER = -7;

    [StructLayout(LayoutKind.Sequential)]
    public struct VideoFormat { public uint structSize; public int width, height; }

    [StructLayout(LayoutKind.Sequential)]
    public struct Layout { public uint structSize; public int width, height, rowBytes; }

    [StructLayout(LayoutKind.Sequential)]
    public struct Frame
    {
        public uint structSize;
        public int width, height, rowBytes, dataLength;
        public uint latencyUs;
        public ulong frameCounter;
        public IntPtr pixels;
        public ulong flags;  // CUT: fewer rows than the layout
    }

    public const ulong FRAME_CUT = 1;

    // The targetFormat of TavrinConvertFrame (the header describes each).
    public const uint FORMAT_BGRA32 = 1, FORMAT_BGR24 = 2, FORMAT_RGB24 = 3, FORMAT_GRAY8 = 4,
        FORMAT_NV12 = 5, FORMAT_I420 = 6, FORMAT_I422 = 7;

    [DllImport(Dll, CallingConvention = Call)] public static extern int TavrinGetVersion(out uint version);
    [DllImport(Dll, CallingConvention = Call)] public static extern int TavrinNewChannel(out IntPtr channel);
    [DllImport(Dll, CallingConvention = Call)] public static extern int TavrinFreeChannel(IntPtr channel);
    [DllImport(Dll, CallingConvention = Call)] public static extern int TavrinGetLastError(IntPtr channel, out IntPtr text);
    [DllImport(Dll, CallingConvention = Call)] public static extern int TavrinCreateSink(IntPtr channel,
        [MarshalAs(UnmanagedType.LPUTF8Str)] string modulePath, out IntPtr sink);
    [DllImport(Dll, CallingConvention = Call)] public static extern int TavrinCreateChannel(IntPtr channel);
    [DllImport(Dll, CallingConvention = Call)] public static extern int TavrinNameChannel(IntPtr channel, IntPtr sink,
        ref VideoFormat format);
    [DllImport(Dll, CallingConvention = Call)] public static extern int TavrinNameChannelVideoInfo(IntPtr channel,
        IntPtr sink, IntPtr videoInfoHeader, uint videoInfoBytes);
    [DllImport(Dll, CallingConvention = Call)] public static extern int TavrinConnectSink(IntPtr channel, IntPtr sink,
        IntPtr sourcePin);
    [DllImport(Dll, CallingConvention = Call)] public static extern int TavrinAttachChannel(IntPtr channel,
        [MarshalAs(UnmanagedType.LPUTF8Str)] string baseName, ref Layout layout);
    [DllImport(Dll, CallingConvention = Call)] public static extern int TavrinCheckGraphEvent(IntPtr channel,
        int eventCode, IntPtr param1);
    [DllImport(Dll, CallingConvention = Call)] public static extern int TavrinOpenRegion(IntPtr channel);
    [DllImport(Dll, CallingConvention = Call)] public static extern int TavrinRequestFrame(IntPtr channel);
    [DllImport(Dll, CallingConvention = Call)] public static extern int TavrinWaitFrame(IntPtr channel, uint timeoutMs,
        IntPtr interruptEvent, ref Frame frame);
    [DllImport(Dll, CallingConvention = Call)] public static extern int TavrinGetBaseName(IntPtr channel, out IntPtr baseName);
    [DllImport(Dll, CallingConvention = Call)] public static extern int TavrinGetChannelName(IntPtr channel, out IntPtr channelName);
    [DllImport(Dll, CallingConvention = Call)] public static extern int TavrinGetLayout(IntPtr channel, ref Layout layout);
    [DllImport(Dll, CallingConvention = Call)] public static extern int TavrinCloseChannel(IntPtr channel);
    [DllImport(Dll, CallingConvention = Call)] public static extern int TavrinGetConvertedBytes(ref Frame frame,
        uint targetFormat, int destinationStride, out ulong bytes);
    [DllImport(Dll, CallingConvention = Call)] public static extern int TavrinConvertFrame(ref Frame frame,
        uint targetFormat, IntPtr destination, int destinationStride, ulong destinationBytes);

    public static string LastError(IntPtr channel) =>
        TavrinGetLastError(channel, out IntPtr text) == OK ? Marshal.PtrToStringUTF8(text) : "";
}

// One frame, once the graph runs and the region is open:
//   var frame = new TavrinConsumer.Frame { structSize = (uint)Marshal.SizeOf<TavrinConsumer.Frame>() };
//   if (TavrinConsumer.TavrinRequestFrame(channel) != TavrinConsumer.OK ||
//       TavrinConsumer.TavrinWaitFrame(channel, 5000, IntPtr.Zero, ref frame) != TavrinConsumer.OK)
//       throw new Exception(TavrinConsumer.LastError(channel));
//   var rows = new byte[frame.height * frame.rowBytes];
//   Marshal.Copy(frame.pixels, rows, 0, rows.Length);
// and as BGRA, rows of frame.width * 4 bytes:
//   int stride = frame.width * 4;
//   TavrinConsumer.TavrinGetConvertedBytes(ref frame, TavrinConsumer.FORMAT_BGRA32, stride, out ulong bytes);
//   IntPtr bgra = Marshal.AllocHGlobal((IntPtr)(long)bytes);
//   TavrinConsumer.TavrinConvertFrame(ref frame, TavrinConsumer.FORMAT_BGRA32, bgra, stride, bytes);
