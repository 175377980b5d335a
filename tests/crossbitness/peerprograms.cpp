#include "peerprograms.h"

#include "buildtreepath.h"
#include "testfolder.h"
#include "uniquename.h"

// One object for the whole run: the registration tests tell the bitnesses apart by its address.
const CBitness& Bits32() {
    static const CBitness bits = {"32-bit", IMAGE_FILE_MACHINE_I386, BuildTreePath(TAVRIN_MODULE_32),
                                  BuildTreePath(TAVRIN_PEER_32)};
    return bits;
}

const CBitness& Bits64() {
    static const CBitness bits = {"64-bit", IMAGE_FILE_MACHINE_AMD64, BuildTreePath(TAVRIN_MODULE_64),
                                  BuildTreePath(TAVRIN_PEER_64)};
    return bits;
}

namespace {

// The machine of a PE image from its headers; 0 when it cannot be read.
WORD ImageMachine(const std::wstring& path) {
    std::vector<BYTE> image;
    if (!ReadWholeFile(path, &image) || image.size() < sizeof(IMAGE_DOS_HEADER)) return 0;
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image.data());
    const size_t at = static_cast<size_t>(dos->e_lfanew);
    // The file header follows the four-byte signature and is 20 bytes long, so with e_lfanew at
    // 128 the image needs at least 152 bytes.
    if (dos->e_magic != IMAGE_DOS_SIGNATURE || at + 4 + sizeof(IMAGE_FILE_HEADER) > image.size()) return 0;
    DWORD signature = 0;
    CopyMemory(&signature, &image[at], 4);
    if (signature != IMAGE_NT_SIGNATURE) return 0;
    return reinterpret_cast<const IMAGE_FILE_HEADER*>(&image[at + 4])->Machine;
}

}  // namespace

std::string CheckBinaries() {
    std::string problems;
    for (const CBitness* bits : {&Bits32(), &Bits64()}) {
        for (const std::wstring* file : {&bits->module, &bits->peer}) {
            if (!PathExists(*file)) {
                problems += "the " + std::string(bits->name) + " file " + Narrow(*file) + " is missing; ";
            } else if (ImageMachine(*file) != bits->machine) {
                problems += Narrow(*file) + " is not a " + bits->name + " image; ";
            }
        }
    }
    if (!problems.empty()) {
        problems += "build both trees first: ./tavrin test builds build/x86, then build/x64 with "
                    "TAVRIN_PEER_BUILD naming the x86 tree";
    }
    return problems;
}

// With the folder C:\t\channel1 the name becomes C:/t/channel1/frame.tmp.
std::wstring PeerChannelName(const std::wstring& folder) {
    std::wstring name = folder + L"/frame.tmp";
    for (wchar_t& c : name) {
        if (c == L'\\') c = L'/';
    }
    return name;
}

std::string CPeerResult::Text() const {
    std::string text =
        ended ? "exit code " + std::to_string(exitCode) : std::string("still running, ended by the test");
    for (const std::string& line : report) text += " | " + line;
    return text;
}

std::string CPeerResult::Module() const {
    for (const std::string& line : report) {
        // The prefix is seven characters with its space; the rest of the first such line is the
        // path.
        if (line.compare(0, 7, "module ") == 0) return line.substr(7);
    }
    return std::string();
}

bool CPeerRun::Start(const CBitness& bits, const char* role, const std::vector<std::wstring>& args,
                     const std::wstring& reportPath) {
    m_report = reportPath;
    std::wstring command = L"\"" + bits.peer + L"\" ";
    for (const char* c = role; *c; ++c) command += static_cast<wchar_t>(*c);
    // No argument of the tests holds a quote.
    for (const std::wstring& arg : args) command += L" \"" + arg + L"\"";
    // The report path goes last because the peer takes its final argument as the report file,
    // whatever the role.
    command += L" \"" + reportPath + L"\"";
    return m_process.Start(command);
}

CPeerResult CPeerRun::Wait(DWORD timeoutMs) {
    CPeerResult result;
    result.ended = m_process.Wait(timeoutMs, &result.exitCode);
    std::vector<BYTE> bytes;
    // Without a readable report the list stays empty, so Ok() is false even for exit code 0.
    if (!ReadWholeFile(m_report, &bytes)) return result;
    std::string line;
    for (BYTE b : bytes) {
        if (b == '\n') {
            result.report.push_back(line);
            // Carriage returns are dropped, since the peer writes in text mode and its lines end
            // in CR LF.
            line.clear();
        } else if (b != '\r') {
            line += static_cast<char>(b);
        }
    }
    // Keeps a last line that was cut off before its newline.
    if (!line.empty()) result.report.push_back(line);
    return result;
}

CNamedEvent::CNamedEvent(const char* tag) : m_name(UniqueName(tag)) {
    m_event.Reset(CreateEventA(nullptr, TRUE, FALSE, m_name.c_str()));
}

std::wstring CNamedEvent::Name() const { return std::wstring(m_name.begin(), m_name.end()); }
