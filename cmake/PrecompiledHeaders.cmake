# The framework's headers (and GoogleTest's for the tests) are parsed once per target and
# precompiled, instead of once per file: they are most of what each of our files costs to
# compile. ccache caches gcc's precompiled header and the files that use it (its sloppiness
# is set for that in cmake/CompilerCache.cmake). clang's records the clone's absolute paths,
# so a second clone could use none of the cached files that include it: the clang build
# (the sanitizers') goes without.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(vexel_pch_default OFF)
else()
    set(vexel_pch_default ON)
endif()
option(VEXEL_PCH "Precompile the framework's headers" ${vexel_pch_default})

set(VEXEL_PCH_FRAMEWORK
    <juce_audio_processors/juce_audio_processors.h>
    <juce_audio_utils/juce_audio_utils.h>
    <juce_gui_basics/juce_gui_basics.h>)

# vexel_precompile_headers(TARGET HEADER...): TARGET's files start with HEADER...
function(vexel_precompile_headers target)
    if(VEXEL_PCH)
        target_precompile_headers(${target} PRIVATE ${ARGN})
    endif()
endfunction()

# vexel_reuse_precompiled_headers(TARGET FROM): TARGET compiles with the same flags as FROM
# and uses its precompiled header.
function(vexel_reuse_precompiled_headers target from)
    if(VEXEL_PCH)
        target_precompile_headers(${target} REUSE_FROM ${from})
    endif()
endfunction()

# The framework's module files compiled inside a target are the framework's own: they
# must see its headers exactly as the module includes them, after their own settings.
function(vexel_skip_precompiled_headers_for_modules)
    file(GLOB module_sources "${JUCE_MODULES_DIR}/*/*.cpp" "${JUCE_MODULES_DIR}/*/*.mm")
    set_source_files_properties(${module_sources} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()
