# Cross-builds for 64-bit Windows with Debian's MinGW-w64 (the posix thread model, which
# std::thread needs). Programs the build makes and runs are started through Wine.
#
# VEXEL_WINDOWS_DEPS names the prefix holding the static libraries built for MinGW by
# scripts/windows-deps.sh (zlib, libpng, libjpeg, libsndfile, GoogleTest).

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VEXEL_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VEXEL_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VEXEL_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VEXEL_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${VEXEL_MINGW_TRIPLET}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${VEXEL_MINGW_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "")

# Through a script that gives a start Wine never ran one more (see the script).
set(CMAKE_CROSSCOMPILING_EMULATOR bash "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-start.sh")

# Try-compile projects see the deps prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VEXEL_WINDOWS_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/${VEXEL_MINGW_TRIPLET})
if(VEXEL_WINDOWS_DEPS)
    list(APPEND CMAKE_FIND_ROOT_PATH "${VEXEL_WINDOWS_DEPS}")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No DLL beside the binaries: the C and C++ runtimes and winpthreads go in statically.
# JUCE's modules name some libraries bare (-lz), so the linker searches the prefix too.
set(vexel_link_flags "-static")
if(VEXEL_WINDOWS_DEPS)
    string(APPEND vexel_link_flags " -L${VEXEL_WINDOWS_DEPS}/lib")
endif()
set(CMAKE_EXE_LINKER_FLAGS_INIT "${vexel_link_flags}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${vexel_link_flags}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${vexel_link_flags}")
