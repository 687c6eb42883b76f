# Every compile goes through ccache when it is installed, so that a second clone on the
# same machine (a CI run after a working session, a fresh checkout of a branch) compiles
# almost nothing. base_dir turns the clone's absolute paths into relative ones before they
# are hashed, and the working directory is left out of the hash (it differs per clone and
# only matters for the paths written into debug information): two clones in different
# folders share their objects. The cache is the user's usual one (~/.cache/ccache), with
# room for the four configurations `make test` builds.
option(VEXEL_CCACHE "Compile through ccache when it is installed" ON)
find_program(VEXEL_CCACHE_PROGRAM ccache)
if(VEXEL_CCACHE AND VEXEL_CCACHE_PROGRAM AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(vexel_ccache_launcher
        "${CMAKE_COMMAND}" -E env
        "CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}"
        CCACHE_NOHASHDIR=1
        CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
        CCACHE_MAXSIZE=12G
        "${VEXEL_CCACHE_PROGRAM}")
    set(CMAKE_C_COMPILER_LAUNCHER ${vexel_ccache_launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${vexel_ccache_launcher})
endif()
