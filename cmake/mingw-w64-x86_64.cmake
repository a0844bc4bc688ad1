# Cross-building the Windows console program on Debian with mingw-w64
# (package g++-mingw-w64-x86-64-posix):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_zephanor_triple x86_64-w64-mingw32)
# The posix flavour: std::thread and std::mutex without extra libraries.
set(CMAKE_CXX_COMPILER ${_zephanor_triple}-g++-posix)
set(CMAKE_C_COMPILER ${_zephanor_triple}-gcc-posix)
set(CMAKE_RC_COMPILER ${_zephanor_triple}-windres)

# Headers and libraries of the target only; programs of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${_zephanor_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
