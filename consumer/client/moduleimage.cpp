/*
 * Classifies a module file by the Machine field of its PE header, reading the file as plain data
 * without loading it. ReadImageKind goes from the DOS header to the PE headers through ReadAt. The
 * remaining functions turn the resulting kind into text or compare it with the pointer size of
 * this process.
 */
#include "moduleimage.h"

#include "scopedhandle.h"

namespace {

bool ReadAt(HANDLE file, LONG offset, void* buffer, DWORD size) {
    if (SetFilePointer(file, offset, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return false;
    DWORD read = 0;
    // ReadFile also succeeds when the file ends early, so the count is compared too: a truncated
    // header counts as a failed read.
    return ReadFile(file, buffer, size, &read, nullptr) && read == size;
}

}  // namespace

ImageKind ReadImageKind(const wchar_t* path) {
    CFileHandle file;
    file.Reset(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsOpen()) return ImageKind::Unreadable;
    IMAGE_DOS_HEADER dos = {};
    // e_lfanew is a signed offset taken from the file; zero or a negative value cannot lead to a
    // PE header and is refused before the seek.
    if (!ReadAt(file.Get(), 0, &dos, sizeof dos) || dos.e_magic != IMAGE_DOS_SIGNATURE || dos.e_lfanew <= 0)
        return ImageKind::NotAnImage;
    // The PE signature and the file header that follows it.
    struct {
        DWORD signature;
        IMAGE_FILE_HEADER header;
    } pe = {};
    if (!ReadAt(file.Get(), dos.e_lfanew, &pe, sizeof pe) || pe.signature != IMAGE_NT_SIGNATURE)
        return ImageKind::NotAnImage;
    switch (pe.header.Machine) {
        case IMAGE_FILE_MACHINE_I386: return ImageKind::X86;
        case IMAGE_FILE_MACHINE_AMD64: return ImageKind::X64;
        default: return ImageKind::OtherMachine;
    }
}

ImageKind ProcessImageKind() { return sizeof(void*) == 8 ? ImageKind::X64 : ImageKind::X86; }

const char* ImageArchName(ImageKind kind) {
    switch (kind) {
        case ImageKind::X86: return "x86";
        case ImageKind::X64: return "x64";
        default: return "";
    }
}

const char* ImageBitnessName(ImageKind kind) {
    switch (kind) {
        case ImageKind::X86: return "32-bit";
        case ImageKind::X64: return "64-bit";
        default: return "";
    }
}

bool IsOtherBitness(ImageKind kind) {
    // Unreadable, NotAnImage and OtherMachine give false. In a 64-bit process only X86 gives true.
    return (kind == ImageKind::X86 || kind == ImageKind::X64) && kind != ProcessImageKind();
}
