# 64-bit Windows from Linux with Debian's MinGW-w64 (the POSIX-threads
# flavour, which std::thread and std::mutex need), zlib from
# libz-mingw-w64-dev, and the tests run under Wine:
#   cmake -S . -B build-windows -G Ninja -DLUMI_ENGINE_ONLY=ON -DBUILD_TESTING=ON \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The programs carry their C++ runtime and zlib inside: they run where they
# are copied, and under Wine without a DLL path.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(ZLIB_USE_STATIC_LIBS ON)
# ctest (and GoogleTest's discovery of the cases) runs the programs this way.
find_program(LUMI_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(LUMI_WINE NAMES wine64 wine)
if(LUMI_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${LUMI_WINE})
endif()
