// What a module file is built for, read from its PE header, so that a module
// of the other bitness can be named as such instead of failing to load with
// the loader's bare "bad EXE format".
#pragma once

#include <windows.h>

enum class ImageKind {
    Unreadable,    // no such file, or it cannot be read
    NotAnImage,    // no PE header
    X86,           // IMAGE_FILE_MACHINE_I386: a 32-bit module
    X64,           // IMAGE_FILE_MACHINE_AMD64: a 64-bit module
    OtherMachine,  // a PE image for another processor
};

// The kind of the image at path.
ImageKind ReadImageKind(const wchar_t* path);

// The kind of this process's own modules: X86 or X64.
ImageKind ProcessImageKind();

// "x86" or "x64"; "" for the other kinds.
const char* ImageArchName(ImageKind kind);
// "32-bit" or "64-bit"; "" for the other kinds.
const char* ImageBitnessName(ImageKind kind);

// True for a module of the bitness this process is not.
bool IsOtherBitness(ImageKind kind);
