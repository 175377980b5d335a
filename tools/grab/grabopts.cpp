/*
 * Turns the command line into a CGrabOptions, or into one error message for the first fault found.
 * ParseGrabOptions walks the arguments once, checking each value by itself with the small parsers
 * above it, and only then checks which options go together, so that their order on the command
 * line does not matter. That last step also settles two defaults that depend on the mode: how many
 * frames to grab and whether PNG files are written. The parsers refuse text with anything left
 * over after the value.
 */
#include "grabopts.h"

#include <cerrno>
#include <cstdlib>
#include <cwchar>

#include "errortext.h"
#include "testpattern.h"

namespace {

// States limits and defaults that the parsers below and the options' initial values enforce, so a
// change to either has to be made here too. The options --reader-child, --layout, --parent,
// --advance and --share are accepted but not listed: they are meant for a process that the program
// starts, not for a user.
const char kUsage[] =
    "usage: tavrin-grab [options]\n"
    "\n"
    "Grabs frames through the Tavrin sink filter, the way a consumer does: it names\n"
    "the frame channel, asks for one frame at a time and reads it from the shared\n"
    "region. Every frame is written as a PNG file, into a stream for another\n"
    "program (--y4m, --raw), or shown in a window (--view); a summary follows at\n"
    "the end.\n"
    "\n"
    "Source (one of):\n"
    "  (none)             built-in YUY2 test pattern: colour bars, a moving marker,\n"
    "                     the frame number in digits and as a counter strip\n"
    "  --file PATH        any file the runtime can play (AVI, MP4, MKV, ...), through\n"
    "                     the splitter and decoders the graph builder finds, at the\n"
    "                     decoded size; one file frame per request, in order\n"
    "  --device NAME      a video capture device by its friendly name; of its formats\n"
    "                     YUY2 first, then UYVY, YVYU, NV12, I420, YV12, P010, P016,\n"
    "                     RGB24, RGB32, AYUV, then MJPEG through the runtime's decoder\n"
    "  --list-formats     with --device: print the device's formats, one a line\n"
    "                     (subtype, size, rates), and grab nothing\n"
    "\n"
    "Built-in source, or the format chosen of a device:\n"
    "  --size WxH         picture size, even width, 64x48 to 4096x4096 (default 640x480;\n"
    "                     a device's preferred format of any size without it)\n"
    "  --fps N            frames per second it delivers, like a camera (default 30;\n"
    "                     fractions such as 0.5 are allowed); 0 delivers one frame per\n"
    "                     request, so that every run grabs frames 0, 1, 2, ... A device\n"
    "                     takes a format whose rates hold N, at N\n"
    "\n"
    "Sink module:\n"
    "  --module PATH      load Tavrin.ax from PATH without registration; by default the\n"
    "                     registered module is used (regsvr32 Tavrin.ax)\n"
    "\n"
    "Grabbing:\n"
    "  --frames N         frames to grab, 1 to 1000000 (default 10; with --y4m or\n"
    "                     --raw every frame until Ctrl+C or a file's end)\n"
    "  --every MS         pause between two requests, in milliseconds (default 0)\n"
    "  --timeout MS       longest wait for a requested frame (default 5000); a view\n"
    "                     without --frames waits on, saying so in its title\n"
    "  --out DIR          folder for frame-0001.png, frame-0002.png, ...; made if\n"
    "                     missing (default tavrin-frames). A folder that holds\n"
    "                     frame files of an earlier run is refused unless\n"
    "                     --overwrite is given; other files in it stay. With --y4m\n"
    "                     or --raw PNG files are written only when --out is given\n"
    "  --y4m FILE         write the frames as a YUV4MPEG2 stream into FILE, or to\n"
    "                     standard output for -: planar 4:2:2 (C422), progressive,\n"
    "                     square pixels, the source's frame rate (30 when it gives\n"
    "                     none), e.g. tavrin-grab --y4m - | ffmpeg -i - out.mp4\n"
    "  --raw FILE         write the bare YUY2 frames into FILE, or to standard output\n"
    "                     for -, e.g. | ffmpeg -f rawvideo -pix_fmt yuyv422 -s WxH\n"
    "                     -framerate FPS -i - out.mp4\n"
    "                     An existing --y4m or --raw file that holds data is\n"
    "                     refused unless --overwrite is given\n"
    "                     A stream states the source's rate, but holds the frames\n"
    "                     grabbed: with --every, or a grab slower than the source,\n"
    "                     it plays faster than the source did. A frame the sink cut\n"
    "                     short (fewer rows than the picture) is padded with black\n"
    "                     rows, so that every frame of a stream has its size. While\n"
    "                     a stream goes to standard output, every message goes to\n"
    "                     standard error. Ctrl+C ends a grab with what it has\n"
    "                     written whole, as a success\n"
    "  --overwrite, -y    replace an earlier run's output: remove the frame files\n"
    "                     (frame-NNNN.png) in --out before the first frame, and\n"
    "                     write --y4m and --raw files anew; a link, or a file with\n"
    "                     other names, is refused, never followed\n"
    "  --reader-process   read the frames in a second process, which opens the\n"
    "                     channel's events and mapping by name\n"
    "  --view             show the frames in a window as they come, instead of files\n"
    "                     or streams (it goes with none of --out, --y4m, --raw and\n"
    "                     --reader-process);\n"
    "                     the title gives the frame size, frames per second and the\n"
    "                     request-to-ready latency. Runs until the window is closed\n"
    "                     or Ctrl+C (or --frames N are shown); a file's last frame\n"
    "                     stays until then. Without --frames a stall longer than\n"
    "                     --timeout keeps the window, whose title says how long it\n"
    "                     has waited, until frames come again; with --frames it\n"
    "                     ends the run with the time-out error\n"
    "  --help             this text\n"
    "\n"
    "Output: a progress line while it runs, then frames grabbed, request-to-ready\n"
    "latency (mean, p50, p99), frames per second and MB/s of frame data; with\n"
    "--view one line with the frames shown.\n"
    "A run that fails part-way keeps the whole frames it wrote in every output;\n"
    "its last line says why it stopped and how many frames the files hold. A run\n"
    "that wrote no frame removes its files. Ctrl+C before the first frame ends the\n"
    "run with nothing left; a second Ctrl+C more than 3 s after the first ends the\n"
    "process at once.\n"
    "Exit status: 0 done (also after Ctrl+C once a frame is written), 1 the grab\n"
    "failed or was interrupted before its first frame, 2 bad arguments, 3 the\n"
    "reader of a stream closed it (a program downstream quit; what was written\n"
    "stays).\n";

bool ParseUnsigned(const std::wstring& text, unsigned long minimum, unsigned long maximum,
                   unsigned long& value) {
    // The first character has to be a digit because wcstoul would skip leading blanks and take a
    // sign, turning \"-1\" into a huge positive number.
    if (text.empty() || text[0] < L'0' || text[0] > L'9') return false;
    wchar_t* end = nullptr;
    // wcstoul sets errno on overflow but does not clear it on success, so an old value would make
    // good input fail.
    errno = 0;
    const unsigned long parsed = std::wcstoul(text.c_str(), &end, 10);
    // With a maximum of 0xFFFFFFFF only errno tells 4294967296 from the largest value, since
    // wcstoul returns that largest value on overflow. The test of *end refuses trailing text, as
    // in \"10x\". value stays untouched on failure.
    if (errno != 0 || *end != L'\0' || parsed < minimum || parsed > maximum) return false;
    value = parsed;
    return true;
}

bool ParseRate(const std::wstring& text, double& value) {
    // A digit or a point at the start keeps out signs, blanks, \"inf\" and \"nan\", which wcstod
    // would accept. A lone \".\" passes here but converts nothing, so end stays on the point and
    // the next test refuses it.
    if (text.empty() || ((text[0] < L'0' || text[0] > L'9') && text[0] != L'.')) return false;
    wchar_t* end = nullptr;
    const double parsed = std::wcstod(text.c_str(), &end);
    // Written as a negated comparison so that a NaN would fail as well; an overflow comes back as
    // infinity and fails the upper bound.
    if (*end != L'\0' || !(parsed >= 0.0) || parsed > 1000.0) return false;
    // 0 is a setting of its own, not a very slow rate, so the gap between it and 0.01 is refused:
    // 0.005 fails, 0 and 0.01 pass.
    if (parsed > 0.0 && parsed < 0.01) return false;
    value = parsed;
    return true;
}

bool ParseSize(const std::wstring& text, LONG& width, LONG& height) {
    // Splits at the first x: \"640x480\" gives 640 and 480. In \"640x480x2\" the second part is
    // \"480x2\", which ParseUnsigned refuses, as it does the empty part of \"x480\".
    const size_t cross = text.find_first_of(L"xX");
    if (cross == std::wstring::npos) return false;
    unsigned long w = 0, h = 0;
    if (!ParseUnsigned(text.substr(0, cross), 1, kPatternMaxSide, w) ||
        !ParseUnsigned(text.substr(cross + 1), 1, kPatternMaxSide, h)) {
        return false;
    }
    // Set before the last check, so a false return can leave a refused size behind;
    // ParseGrabOptions then fails as a whole.
    width = static_cast<LONG>(w);
    height = static_cast<LONG>(h);
    // The calls above only hold each side between 1 and kPatternMaxSide; the remaining rules for a
    // size are left to IsPatternSize, for a device's --size as well.
    return IsPatternSize(width, height);
}

// "width,height,rowBytes", as the process that starts a reader passes it.
bool ParseLayout(const std::wstring& text, TavrinLayout& layout) {
    const size_t first = text.find(L',');
    // Without a first comma the second search is skipped, because npos + 1 wraps to 0 and would
    // search from the start again.
    const size_t second = first == std::wstring::npos ? first : text.find(L',', first + 1);
    if (second == std::wstring::npos) return false;
    unsigned long width = 0, height = 0, rowBytes = 0;
    // 0x7FFFFFFF is the largest LONG, so the casts below cannot change a value. \"640,480,1280\"
    // gives the three numbers; a fourth would stay in the last part and be refused there.
    if (!ParseUnsigned(text.substr(0, first), 1, 0x7FFFFFFF, width) ||
        !ParseUnsigned(text.substr(first + 1, second - first - 1), 1, 0x7FFFFFFF, height) ||
        !ParseUnsigned(text.substr(second + 1), 1, 0x7FFFFFFF, rowBytes)) {
        return false;
    }
    // Written only once all three numbers are good; the other fields of layout stay as the caller
    // set them.
    layout.width = static_cast<LONG>(width);
    layout.height = static_cast<LONG>(height);
    layout.rowBytes = static_cast<LONG>(rowBytes);
    return true;
}

}  // namespace

const char* GrabUsage() { return kUsage; }

// args must not hold the program's name, since the first element is already read as an option. On
// false, options may be partly filled and only error is meaningful. --help does not end the pass,
// so a bad argument after it still makes the call fail. Apart from --file and --device, an option
// given twice takes its last value.
bool ParseGrabOptions(const std::vector<std::wstring>& args, CGrabOptions& options,
                      std::string& error) {
    // The option values alone cannot show whether the user gave them: a --frames equal to the
    // default looks like no --frames at all. The checks after the loop need that difference.
    bool framesGiven = false, outGiven = false;
    bool y4mGiven = false, rawGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::wstring& arg = args[i];
        const std::string shown = NarrowText(arg.c_str());
        if (arg == L"--help" || arg == L"-h" || arg == L"/?") {
            options.help = true;
            continue;
        }
        if (arg == L"--reader-process") {
            options.readerProcess = true;
            continue;
        }
        if (arg == L"--view") {
            options.view = true;
            continue;
        }
        if (arg == L"--list-formats") {
            options.listFormats = true;
            continue;
        }
        if (arg == L"--overwrite" || arg == L"-y") {
            options.overwrite = true;
            continue;
        }
        // This list and the branches below have to match. An option missing here is refused as
        // unknown before its branch is reached; one listed here without a branch would have its
        // value swallowed without a word.
        const bool takesValue =
            arg == L"--file" || arg == L"--device" || arg == L"--module" || arg == L"--out" ||
            arg == L"--size" || arg == L"--fps" || arg == L"--frames" || arg == L"--every" ||
            arg == L"--timeout" || arg == L"--reader-child" || arg == L"--layout" ||
            arg == L"--parent" || arg == L"--advance" || arg == L"--share" || arg == L"--y4m" ||
            arg == L"--raw";
        if (!takesValue) {
            // compare also copes with an empty argument, which does not match the dash and is
            // reported as unexpected.
            error = arg.compare(0, 1, L"-") == 0
                        ? "unknown option " + shown + " (see --help)"
                        : "unexpected argument " + shown + " (see --help)";
            return false;
        }
        if (i + 1 >= args.size()) {
            error = shown + " needs a value (see --help)";
            return false;
        }
        // The next argument is taken whatever it looks like. That lets \"--y4m -\" mean standard
        // output, but also makes \"--out --view\" name a folder called --view.
        const std::wstring& value = args[++i];
        const std::string shownValue = NarrowText(value.c_str());
        unsigned long number = 0;
        if (arg == L"--file" || arg == L"--device") {
            // The source leaves Pattern with the first --file or --device, so a second one is
            // refused even if it is the same option again.
            if (options.source != CSourceKind::Pattern) {
                error = "give only one of --file and --device";
                return false;
            }
            if (value.empty()) {
                error = shown + " needs a non-empty value";
                return false;
            }
            options.source = arg == L"--file" ? CSourceKind::File : CSourceKind::Device;
            (arg == L"--file" ? options.file : options.device) = value;
        } else if (arg == L"--module") {
            if (value.empty()) {
                error = "--module needs a path";
                return false;
            }
            options.module = value;
        } else if (arg == L"--out") {
            if (value.empty()) {
                error = "--out needs a folder";
                return false;
            }
            options.outDir = value;
            outGiven = true;
        } else if (arg == L"--y4m" || arg == L"--raw") {
            // An empty value is refused here, so an empty path later means that the option was not
            // given; the comparison of the two paths below relies on it.
            if (value.empty()) {
                error = shown + " needs a file, or - for standard output";
                return false;
            }
            (arg == L"--y4m" ? options.y4mPath : options.rawPath) = value;
            (arg == L"--y4m" ? y4mGiven : rawGiven) = true;
        } else if (arg == L"--size") {
            if (!ParseSize(value, options.width, options.height)) {
                error = "bad --size " + shownValue +
                        ": give WxH with an even width, from 64x48 up to 4096x4096";
                return false;
            }
            options.sizeGiven = true;
        } else if (arg == L"--fps") {
            if (!ParseRate(value, options.fps)) {
                error = "bad --fps " + shownValue + ": give 0, or a rate from 0.01 to 1000";
                return false;
            }
            // Lets the later checks tell a rate the user gave from the initial one.
            options.fpsGiven = true;
        } else if (arg == L"--frames") {
            // 0 is refused because in options.frames it means no limit, which is set below when
            // --frames is left out.
            if (!ParseUnsigned(value, 1, 1000000, number)) {
                error = "bad --frames " + shownValue + ": give a count from 1 to 1000000";
                return false;
            }
            options.frames = number;
            framesGiven = true;
        } else if (arg == L"--every") {
            if (!ParseUnsigned(value, 0, 3600000, number)) {
                error = "bad --every " + shownValue + ": give milliseconds from 0 to 3600000";
                return false;
            }
            options.everyMs = number;
        } else if (arg == L"--timeout") {
            // Starts at 1, unlike --every, where 0 simply means no pause; both end at an hour,
            // 3600000 ms.
            if (!ParseUnsigned(value, 1, 3600000, number)) {
                error = "bad --timeout " + shownValue + ": give milliseconds from 1 to 3600000";
                return false;
            }
            options.timeoutMs = number;
        } else if (arg == L"--reader-child") {
            // One option sets both the mode and the base name it needs, so the mode cannot be
            // chosen without a value.
            options.readerChild = true;
            options.childBaseName = shownValue;
        } else if (arg == L"--layout") {
            if (!ParseLayout(value, options.childLayout)) {
                error = "bad --layout " + shownValue;
                return false;
            }
        } else if (arg == L"--parent") {
            // Process ids use the full 32 bits, and 0 is refused, as no process to watch could
            // have it.
            if (!ParseUnsigned(value, 1, 0xFFFFFFFF, number)) {
                error = "bad --parent " + shownValue;
                return false;
            }
            options.parentProcessId = number;
        } else if (arg == L"--advance") {
            options.advanceEventName = shownValue;
        } else if (arg == L"--share") {
            const size_t comma = value.find(L',');
            unsigned long stop = 0;
            // \"4,120\" sets shareCount to 4 and shareStop to 120. The missing comma is tested
            // first, so the substrings are taken only at a real position; a second comma is
            // refused as trailing text.
            if (comma == std::wstring::npos || !ParseUnsigned(value.substr(0, comma), 1, 0xFFFFFFFF, number) ||
                !ParseUnsigned(value.substr(comma + 1), 1, 0xFFFFFFFF, stop)) {
                error = "bad --share " + shownValue;
                return false;
            }
            options.shareCount = number;
            options.shareStop = stop;
        }
    }
    // When both options were given, the message names --size only.
    if (options.source == CSourceKind::File && (options.sizeGiven || options.fpsGiven)) {
        error = std::string(options.sizeGiven ? "--size" : "--fps") +
                " applies to the built-in source and --device only, not to --file";
        return false;
    }
    // The exact comparison with 0.0 is enough, since ParseRate lets nothing through between 0 and
    // 0.01.
    if (options.source == CSourceKind::Device && options.fpsGiven && options.fps == 0.0) {
        error = "--fps 0 applies to the built-in source only: a device delivers at its own rate";
        return false;
    }
    if (options.listFormats && options.source != CSourceKind::Device) {
        error = "--list-formats needs --device NAME";
        return false;
    }
    const bool streams = y4mGiven || rawGiven;
    if (options.view) {
        if (outGiven || options.readerProcess || streams) {
            // Names the first conflict in the order --out, --reader-process, --y4m, --raw, so
            // --raw is reached only when it is the sole one.
            error = std::string(outGiven ? "--out" : options.readerProcess ? "--reader-process"
                                                    : y4mGiven ? "--y4m" : "--raw") +
                    " does not go with --view, which shows the frames in this process and "
                    "writes no files";
            return false;
        }
        // Without --frames the view has no limit; \"--view --frames 5\" keeps the 5.
        if (!framesGiven) options.frames = 0;
        options.writePictures = false;
        // The stream rules below can be skipped, as a view with a stream has already been refused.
        return true;
    }
    if (streams) {
        if (options.readerProcess) {
            error = "--reader-process does not go with --y4m or --raw: the process that runs "
                    "the graph writes the stream";
            return false;
        }
        // A given path is never empty, so the two can be equal only when both options were given
        // with the same text; with just one of them, the other path is empty.
        if (options.y4mPath == options.rawPath) {
            error = options.y4mPath == L"-" ? "--y4m and --raw cannot both go to standard output"
                                            : "give --y4m and --raw different files";
            return false;
        }
        if (!framesGiven) options.frames = 0;
        // A stream replaces the PNG files unless --out asks for them as well; without a stream or
        // a view, writePictures keeps its initial value.
        options.writePictures = outGiven;
    }
    return true;
}
