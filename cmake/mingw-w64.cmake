# Cross build for 64-bit Windows with Debian's mingw-w64 (win32 threads).
# Everything is linked statically, so an .exe needs nothing beyond the DLLs
# every Windows has (KERNEL32, msvcrt and friends).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_PREFIXO x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MINGW_PREFIXO}-gcc)
set(CMAKE_CXX_COMPILER ${MINGW_PREFIXO}-g++)
set(CMAKE_RC_COMPILER ${MINGW_PREFIXO}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_PREFIXO})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
