# tavrin_vector_sources(SSE2|SSSE3|AVX2 FILE...): compiles the files of the
# calling directory for that instruction set; their code runs only where the
# processor reports it (pixels/simdpath.h). The 32-bit default has no
# SSE2 and a stack aligned to 4 bytes only, so the files realign it. On 64-bit
# Windows the compiler cannot align 32-byte stack slots, so the assembler
# turns aligned vector moves into unaligned ones.
function(tavrin_vector_sources instructions)
  set(options "")
  if(MINGW)
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
      list(APPEND options -msse2 -mstackrealign)
    endif()
    if(instructions STREQUAL SSSE3)
      list(APPEND options -mssse3)
    elseif(instructions STREQUAL AVX2)
      list(APPEND options -mavx2 -Wa,-muse-unaligned-vector-move)
    endif()
  elseif(MSVC AND instructions STREQUAL AVX2)
    list(APPEND options /arch:AVX2)
  endif()
  set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "${options}")
endfunction()
