# Keeps the C# and Python examples, which cannot run here, in step with the
# consumer library: each declares exactly the functions the DLL exports, with
# on x86 as many argument bytes as the stdcall decoration of each export
# (from the library's export list), and the header's structs with its fields
# in order, each of the same size and kind, and the header's conversion
# formats with their values.
# Usage: cmake -DOBJDUMP=<objdump> -DLIBRARY=<dll> -DDEF=<TavrinConsumer.def>
#              -DHEADER=<tavrinconsumer.h> -DCSHARP=<.cs> -DPYTHON=<.py> -P check_bindings.cmake

include(${CMAKE_CURRENT_LIST_DIR}/../support/peimage.cmake)

foreach(var OBJDUMP LIBRARY DEF HEADER CSHARP PYTHON)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()
set(failures "")

tavrin_pe_dump("${OBJDUMP}" "${LIBRARY}" dump lines)
tavrin_pe_exports("${dump}" "${lines}" exports)
list(TRANSFORM exports REPLACE "^[0-9]+:" "")
list(SORT exports)

# Argument bytes by export, from the decorated names (x86 only).
file(READ "${DEF}" def)
string(REGEX MATCHALL "Tavrin[A-Za-z]+@[0-9]+" decorated "${def}")
foreach(entry IN LISTS decorated)
  string(REGEX MATCH "^([A-Za-z]+)@([0-9]+)$" entry "${entry}")
  set(bytes_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
endforeach()

# Each binding's parameters as kinds: a 32-bit value (i32), a 64-bit one (i64)
# or a pointer (ptr), whose x86 size is 4.
function(argument_bytes kinds out)
  set(bytes 0)
  foreach(kind IN LISTS kinds)
    if(kind STREQUAL "i64")
      math(EXPR bytes "${bytes} + 8")
    else()
      math(EXPR bytes "${bytes} + 4")
    endif()
  endforeach()
  set(${out} ${bytes} PARENT_SCOPE)
endfunction()

# check_functions(NAME "FUNCTION=KIND,KIND...;..."): the binding's list.
function(check_functions binding functions)
  set(names "")
  foreach(function IN LISTS functions)
    string(REGEX MATCH "^([A-Za-z]+)=(.*)$" function "${function}")
    set(name ${CMAKE_MATCH_1})
    string(REPLACE "," ";" kinds "${CMAKE_MATCH_2}")
    list(APPEND names ${name})
    argument_bytes("${kinds}" bytes)
    if(DEFINED bytes_${name} AND NOT bytes EQUAL bytes_${name})
      string(APPEND failures
        "${binding}: ${name} passes ${bytes} argument bytes, the library's ${name}@${bytes_${name}}\n")
    endif()
  endforeach()
  list(SORT names)
  if(NOT names STREQUAL exports)
    string(APPEND failures "${binding} declares '${names}', the DLL exports '${exports}'\n")
  endif()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

# The kind a binding's field type maps to by pairs FROM:TO; the type itself
# when none does.
function(field_kind type pairs out)
  set(kind "${type}")
  foreach(pair IN LISTS pairs)
    if(pair MATCHES "^${type}:(.*)$")
      set(kind ${CMAKE_MATCH_1})
    endif()
  endforeach()
  set(${out} ${kind} PARENT_SCOPE)
endfunction()

# The fields of a struct's body as FIELD:KIND,...: every match of
# field_regex, whose groups type_group and name_group hold a field's type and
# name, the type mapped by pairs (field_kind).
function(struct_layout body field_regex type_group name_group pairs out)
  string(REGEX MATCHALL "${field_regex}" fields "${body}")
  set(layout "")
  foreach(field IN LISTS fields)
    string(REGEX MATCH "${field_regex}" field "${field}")
    set(field_name ${CMAKE_MATCH_${name_group}})
    field_kind(${CMAKE_MATCH_${type_group}} "${pairs}" kind)
    list(APPEND layout "${field_name}:${kind}")
  endforeach()
  string(REPLACE ";" "," layout "${layout}")
  set(${out} "${layout}" PARENT_SCOPE)
endfunction()

# check_structs(NAME "STRUCT=FIELD:KIND,...;..."): against the header's.
function(check_structs binding structs)
  foreach(struct IN LISTS structs)
    string(REGEX MATCH "^([A-Za-z]+)=" name "${struct}")
    set(name ${CMAKE_MATCH_1})
    list(APPEND names ${name})
    if(NOT DEFINED header_${name})
      string(APPEND failures "${binding} has a struct ${name} that the header lacks\n")
    elseif(NOT struct STREQUAL "${name}=${header_${name}}")
      string(APPEND failures "${binding}: ${struct}, the header: ${name}=${header_${name}}\n")
    endif()
  endforeach()
  list(SORT names)
  if(NOT names STREQUAL header_structs)
    string(APPEND failures "${binding} has the structs '${names}', the header '${header_structs}'\n")
  endif()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

# The structs of a text as NAME=FIELD:KIND,...: every match of block_regex,
# whose groups 1 and 2 hold a struct's name (after prefix) and body, laid out
# by struct_layout with the rest of the arguments.
function(text_structs text block_regex prefix field_regex type_group name_group pairs out)
  string(REGEX MATCHALL "${block_regex}" blocks "${text}")
  set(structs "")
  foreach(block IN LISTS blocks)
    string(REGEX MATCH "${block_regex}" block "${block}")
    set(name ${prefix}${CMAKE_MATCH_1})
    struct_layout("${CMAKE_MATCH_2}" "${field_regex}" ${type_group} ${name_group} "${pairs}" layout)
    list(APPEND structs "${name}=${layout}")
  endforeach()
  set(${out} "${structs}" PARENT_SCOPE)
endfunction()

# The functions of a text as NAME=KIND,...: every match of call_regex, whose
# groups 1 and 2 hold a function's name and parameters, each parameter a ptr,
# i64 or i32 as it matches ptr_regex, i64_regex or i32_regex.
function(text_functions binding text call_regex ptr_regex i64_regex i32_regex out)
  string(REGEX MATCHALL "${call_regex}" calls "${text}")
  set(functions "")
  foreach(call IN LISTS calls)
    string(REGEX MATCH "${call_regex}" call "${call}")
    set(name ${CMAKE_MATCH_1})
    string(REGEX REPLACE "[ \t\n]+" " " parameters "${CMAKE_MATCH_2}")
    string(REPLACE "," ";" parameters "${parameters}")
    set(kinds "")
    foreach(parameter IN LISTS parameters)
      string(STRIP "${parameter}" parameter)
      if(parameter STREQUAL "")
        continue()
      elseif(parameter MATCHES "${ptr_regex}")
        list(APPEND kinds ptr)
      elseif(parameter MATCHES "${i64_regex}")
        list(APPEND kinds i64)
      elseif(parameter MATCHES "${i32_regex}")
        list(APPEND kinds i32)
      else()
        string(APPEND failures "${binding}: ${name}: no known type in '${parameter}'\n")
      endif()
    endforeach()
    string(REPLACE ";" "," kinds "${kinds}")
    list(APPEND functions "${name}=${kinds}")
  endforeach()
  set(${out} "${functions}" PARENT_SCOPE)
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

# check_formats(NAME TEXT): the text's FORMAT_NAME = N constants against the
# header's TAVRIN_FORMAT_NAME, names and values.
function(check_formats binding text)
  string(REGEX MATCHALL "FORMAT_[A-Z0-9]+ = [0-9]+" formats "${text}")
  list(TRANSFORM formats REPLACE "^FORMAT_([A-Z0-9]+) = ([0-9]+)$" "\\1=\\2")
  list(SORT formats)
  if(NOT formats STREQUAL header_formats)
    string(APPEND failures "${binding} has the formats '${formats}', the header '${header_formats}'\n")
  endif()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

# Statements end with "|" in the texts read: a ";" would split CMake's lists.
# The header's structs, u32, i32 and u64 for the fixed-size integers and ptr
# for a pointer, whatever it points to.
file(READ "${HEADER}" header)
string(REGEX MATCHALL "#define TAVRIN_FORMAT_[A-Z0-9]+ \\(\\(uint32_t\\)[0-9]+\\)" header_formats "${header}")
list(TRANSFORM header_formats REPLACE "^#define TAVRIN_FORMAT_([A-Z0-9]+) \\(\\(uint32_t\\)([0-9]+)\\)$" "\\1=\\2")
list(SORT header_formats)
if(NOT header_formats)
  message(FATAL_ERROR "no TAVRIN_FORMAT_ constants found in ${HEADER}")
endif()
string(REPLACE ";" "|" header "${header}")
string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" "" header "${header}")
string(REGEX REPLACE "(const )?[a-z0-9_]+\\* *" "ptr " header "${header}")
text_structs("${header}" "typedef struct Tavrin([A-Za-z]+) {([^}]*)}" Tavrin
  "([a-z0-9_]+) +([A-Za-z]+)\\|" 1 2 "uint32_t:u32;int32_t:i32;uint64_t:u64" structs)
set(header_structs "")
foreach(struct IN LISTS structs)
  string(REGEX MATCH "^([A-Za-z]+)=(.*)$" struct "${struct}")
  set(header_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
  list(APPEND header_structs ${CMAKE_MATCH_1})
endforeach()
list(SORT header_structs)
if(NOT header_structs)
  message(FATAL_ERROR "no structs found in ${HEADER}")
endif()

# C#: [DllImport] externs; structs named without the prefix, one field a
# declaration once "public int a, b|" reads "public int a| public int b|".
file(READ "${CSHARP}" csharp)
string(REPLACE ";" "|" csharp "${csharp}")
string(REGEX REPLACE "//[^\n]*" "" csharp "${csharp}")
string(REGEX REPLACE "\\[MarshalAs\\([^)]*\\)\\]" "" csharp "${csharp}")
string(REGEX REPLACE "[ \t\n]+" " " csharp "${csharp}")
text_functions("${CSHARP}" "${csharp}" "extern int (Tavrin[A-Za-z]+)\\(([^)]*)\\)"
  "^(ref|out|IntPtr|string) " "^u?long " "^u?int " functions)
check_functions("${CSHARP}" "${functions}")
while(csharp MATCHES "public ([A-Za-z]+) ([A-Za-z]+), ")
  string(REGEX REPLACE "public ([A-Za-z]+) ([A-Za-z]+), " "public \\1 \\2| public \\1 " csharp
    "${csharp}")
endwhile()
text_structs("${csharp}" "public struct ([A-Za-z]+) ?{([^}]*)}" Tavrin
  "public ([A-Za-z]+) ([A-Za-z]+)\\|" 1 2 "uint:u32;int:i32;ulong:u64;IntPtr:ptr" structs)
check_structs("${CSHARP}" "${structs}")
check_formats("${CSHARP}" "${csharp}")

# Python: _function("Name", argtypes...) and Structure classes.
file(READ "${PYTHON}" python)
string(REGEX REPLACE "#[^\n]*" "" python "${python}")
string(REGEX REPLACE "POINTER\\([A-Za-z0-9_]+\\)" "POINTER" python "${python}")
text_functions("${PYTHON}" "${python}" "_function\\(\"(Tavrin[A-Za-z]+)\"([^)]*)\\)"
  "^(POINTER|Channel|c_void_p|c_char_p)$" "^c_u?int64$" "^c_u?int32$" functions)
check_functions("${PYTHON}" "${functions}")
text_structs("${python}" "class (Tavrin[A-Za-z]+)\\(Structure\\):[ \t\n]*_fields_ = \\[([^]]*)\\]" ""
  "\\(\"([A-Za-z]+)\", (c_[a-z0-9_]+)\\)" 2 1 "c_uint32:u32;c_int32:i32;c_uint64:u64;c_void_p:ptr"
  structs)
check_structs("${PYTHON}" "${structs}")
check_formats("${PYTHON}" "${python}")

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
list(LENGTH exports count)
message(STATUS "the C# and Python examples declare the ${count} exports, the structs ${header_structs} and the formats ${header_formats}")
