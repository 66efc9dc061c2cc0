# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the posix thread model, which Qt needs
# for std::thread and friends).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TALLIVO_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TALLIVO_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TALLIVO_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TALLIVO_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${TALLIVO_MINGW_TRIPLET}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${TALLIVO_MINGW_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "")
set(CMAKE_STRIP ${TALLIVO_MINGW_TRIPLET}-strip CACHE FILEPATH "")

# Libraries, headers and packages come from the mingw sysroot and from roots given on the command
# line (the cross-built Qt), never from the build machine; programs run at build time are its own.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${TALLIVO_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
