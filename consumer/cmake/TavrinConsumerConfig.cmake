# TavrinConsumer for find_package(TavrinConsumer CONFIG), from the SDK's
# folder: lib/cmake/TavrinConsumer/ here, include/, and x86/ and x64/ with
# each bitness's DLL and import libraries. Gives the imported target
# TavrinConsumer::TavrinConsumer (the DLL), and with MinGW also
# TavrinConsumer::Static (the archive in mingw-only/, which MSVC cannot link).
get_filename_component(_tavrin_sdk "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(_tavrin_arch x64)
elseif(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(_tavrin_arch x86)
else()
  message(FATAL_ERROR "TavrinConsumer: no library for a target whose pointers are "
    "'${CMAKE_SIZEOF_VOID_P}' bytes; the SDK has x86 (4) and x64 (8). Enable C or C++ "
    "in project() before find_package.")
endif()

# The import library each linker takes.
if(MSVC)
  set(_tavrin_implib TavrinConsumer.lib)
elseif(MINGW)
  set(_tavrin_implib TavrinConsumer.dll.a)
else()
  set(_tavrin_compiler "${CMAKE_C_COMPILER_ID}")
  if(NOT _tavrin_compiler)
    set(_tavrin_compiler "${CMAKE_CXX_COMPILER_ID}")
  endif()
  message(FATAL_ERROR "TavrinConsumer: the SDK has import libraries for MSVC "
    "(TavrinConsumer.lib) and MinGW (TavrinConsumer.dll.a); this compiler "
    "(${_tavrin_compiler}, for ${CMAKE_SYSTEM_NAME}) is neither.")
endif()

set(_tavrin_dir "${_tavrin_sdk}/${_tavrin_arch}")
foreach(_tavrin_file "${_tavrin_dir}/TavrinConsumer.dll" "${_tavrin_dir}/${_tavrin_implib}"
                     "${_tavrin_sdk}/include/tavrinconsumer.h")
  if(NOT EXISTS "${_tavrin_file}")
    message(FATAL_ERROR "TavrinConsumer: ${_tavrin_file} is missing; unpack the whole SDK.")
  endif()
endforeach()

if(NOT TARGET TavrinConsumer::TavrinConsumer)
  add_library(TavrinConsumer::TavrinConsumer SHARED IMPORTED)
  set_target_properties(TavrinConsumer::TavrinConsumer PROPERTIES
    IMPORTED_LOCATION "${_tavrin_dir}/TavrinConsumer.dll"
    IMPORTED_IMPLIB "${_tavrin_dir}/${_tavrin_implib}"
    INTERFACE_INCLUDE_DIRECTORIES "${_tavrin_sdk}/include")
endif()

# The static archive holds C++ objects built by MinGW's g++: only a MinGW
# link with its C++ runtime takes it.
if(MINGW AND NOT TARGET TavrinConsumer::Static)
  add_library(TavrinConsumer::Static STATIC IMPORTED)
  set_target_properties(TavrinConsumer::Static PROPERTIES
    IMPORTED_LOCATION "${_tavrin_dir}/mingw-only/libTavrinConsumer.a"
    IMPORTED_LINK_INTERFACE_LANGUAGES CXX
    INTERFACE_COMPILE_DEFINITIONS TAVRIN_CONSUMER_STATIC
    INTERFACE_INCLUDE_DIRECTORIES "${_tavrin_sdk}/include"
    INTERFACE_LINK_LIBRARIES "strmiids;uuid;ole32;oleaut32")
endif()

unset(_tavrin_sdk)
unset(_tavrin_arch)
unset(_tavrin_implib)
unset(_tavrin_dir)
unset(_tavrin_file)
