# Reads TavrinConsumer.dll with the cross objdump: it exports by their plain
# names exactly the functions its header declares, is of the tree's bitness,
# and imports from Windows system DLLs only.
# Usage: cmake -DOBJDUMP=<objdump> -DLIBRARY=<dll> -DHEADER=<tavrinconsumer.h>
#              -DARCH=<x86|x64> -P check_consumer_image.cmake

include(${CMAKE_CURRENT_LIST_DIR}/../support/peimage.cmake)

foreach(var OBJDUMP LIBRARY HEADER ARCH)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

tavrin_pe_format(${ARCH} format)
tavrin_pe_dump("${OBJDUMP}" "${LIBRARY}" dump lines)
set(failures "")
if(NOT dump MATCHES "file format ${format}")
  string(APPEND failures "not a ${format} image\n")
endif()

file(READ "${HEADER}" header)
string(REGEX MATCHALL "TAVRIN_CALL[ \t\n]+Tavrin[A-Za-z]+" declared "${header}")
list(TRANSFORM declared REPLACE "TAVRIN_CALL[ \t\n]+" "")
list(SORT declared)

# The names alone: the library makes no promise about its ordinals.
tavrin_pe_exports("${dump}" "${lines}" exports)
list(TRANSFORM exports REPLACE "^[0-9]+:" "")
list(SORT exports)
if(NOT declared)
  string(APPEND failures "no functions found in ${HEADER}\n")
elseif(NOT exports STREQUAL declared)
  string(APPEND failures "exports are '${exports}', the header declares '${declared}'\n")
endif()

tavrin_pe_check_system_imports("${lines}" failures imports)

if(failures)
  message(FATAL_ERROR "${LIBRARY}:\n${failures}")
endif()
list(LENGTH exports count)
message(STATUS "${LIBRARY}: ${format}, ${count} exports as declared; imports ${imports}")
