# The part of the cross toolchains that both bitnesses share; the including
# toolchain file sets TAVRIN_TRIPLE and CMAKE_SYSTEM_PROCESSOR first. The
# -posix compilers carry std::thread and std::mutex, which the -win32 ones lack.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${TAVRIN_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TAVRIN_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TAVRIN_TRIPLE}-windres)
set(CMAKE_OBJDUMP ${TAVRIN_TRIPLE}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${TAVRIN_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
