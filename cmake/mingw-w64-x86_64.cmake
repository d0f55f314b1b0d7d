# Cross-building the Windows program on Debian with mingw-w64
# (package g++-mingw-w64-x86-64). The "-posix" compilers use winpthreads,
# which std::thread and std::mutex need; the "-win32" ones have neither.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VUZAD_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VUZAD_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VUZAD_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VUZAD_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VUZAD_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One exe with nothing beside it: the GCC runtime, the C++ library and
# winpthreads are linked in statically, so no DLL of the compiler has to be
# shipped (or found on PATH under Wine).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Tests run the exe under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
