# Reads Tavrin.ax with the cross objdump: the machine type and preferred base
# address of its bitness, its four exports by name at ordinals 1 to 4 and
# nothing else, and imports from Windows system DLLs only. The x64 image must
# also allow high-entropy address randomisation, which needs its relocations.
# Usage: cmake -DOBJDUMP=<objdump> -DMODULE=<Tavrin.ax> -DARCH=x86|x64 -P check_image.cmake

include(${CMAKE_CURRENT_LIST_DIR}/../support/peimage.cmake)

foreach(var OBJDUMP MODULE ARCH)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

# What each bitness's image carries: objdump's format name, the optional
# header's magic (PE32 or PE32+), the image base as objdump prints it, and
# the DLL characteristics that must be set.
tavrin_pe_format(${ARCH} format)
if(ARCH STREQUAL x86)
  set(magic 010b)
  set(image_base 1d1c0000)
  set(dll_characteristics "")
else()
  set(magic 020b)
  set(image_base 00000001d1c00000)
  set(dll_characteristics HIGH_ENTROPY_VA DYNAMIC_BASE)
endif()

tavrin_pe_dump("${OBJDUMP}" "${MODULE}" dump lines)

set(failures "")

# Machine type, image base and characteristics.
if(NOT dump MATCHES "file format ${format}\n")
  string(APPEND failures "not a ${format} image (${ARCH})\n")
endif()
if(NOT dump MATCHES "Magic[ \t]+${magic}")
  string(APPEND failures "the optional header is not the ${ARCH} one\n")
endif()
if(NOT dump MATCHES "ImageBase[ \t]+${image_base}\n")
  string(APPEND failures "image base is not ${image_base}\n")
endif()
if(NOT dump MATCHES "Characteristics[^\n]*\n([^\n]*\n)*[ \t]+DLL\n")
  string(APPEND failures "not flagged as a DLL\n")
endif()
if(dll_characteristics)
  if(NOT dump MATCHES "DllCharacteristics[^\n]*\n(([ \t]+[A-Z_]+\n)*)")
    string(APPEND failures "no DLL characteristics\n")
  else()
    set(flags "${CMAKE_MATCH_1}")
    foreach(flag IN LISTS dll_characteristics)
      if(NOT flags MATCHES "[ \t]${flag}\n")
        string(APPEND failures "DLL characteristic ${flag} is not set\n")
      endif()
    endforeach()
  endif()
  # Randomisation moves the image, which takes its base relocations.
  if(NOT dump MATCHES "Entry 5 [0-9a-f]+ 0*[1-9a-f][0-9a-f]* Base Relocation Directory")
    string(APPEND failures "no base relocations\n")
  endif()
endif()

# Exports: the four entry points at ordinals 1 to 4, nothing else.
tavrin_pe_exports("${dump}" "${lines}" exports)
set(expected "1:DllCanUnloadNow;2:DllGetClassObject;3:DllRegisterServer;4:DllUnregisterServer")
if(NOT exports STREQUAL expected)
  string(APPEND failures "exports are '${exports}', expected '${expected}'\n")
endif()

tavrin_pe_check_system_imports("${lines}" failures imports)

if(failures)
  message(FATAL_ERROR "${MODULE}:\n${failures}")
endif()
message(STATUS "${MODULE}: exports ${exports}; imports ${imports}")
