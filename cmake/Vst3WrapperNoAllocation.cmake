# JUCE 7.0.5's VST3 wrapper copies each input bus's channel map (a std::vector) on every
# processed block, so the shipped VST3 allocates on the audio thread although our code
# does not. The VST3 target gets a copy of that one header, made in the build folder with
# a reference in place of the copy, ahead of the modules on its include path (the wrapper
# includes it with angle brackets). Nothing outside the build folder is touched, and any
# other JUCE version builds against its own header.
function(vexel_patch_vst3_wrapper target)
    set(header "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/juce_VST3Common.h")

    if(NOT JUCE_VERSION VERSION_EQUAL 7.0.5 OR NOT EXISTS "${header}")
        return()
    endif()

    set(copy_root "${CMAKE_BINARY_DIR}/juce-vst3-wrapper")
    set(copy "${copy_root}/juce_audio_processors/format_types/juce_VST3Common.h")
    set(copied_line "            const auto mapping = map[busIndex];")
    set(referenced_line "            const auto& mapping = map[busIndex];")

    file(READ "${header}" text)
    string(FIND "${text}" "${copied_line}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${header} does not hold the line this build expects to change:\n${copied_line}")
    endif()

    string(REPLACE "${copied_line}" "${referenced_line}" text "${text}")
    # Written only when it changes, so that configuring again rebuilds nothing.
    set(old "")
    if(EXISTS "${copy}")
        file(READ "${copy}" old)
    endif()
    if(NOT old STREQUAL text)
        file(WRITE "${copy}" "${text}")
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${header}")
    target_include_directories(${target} BEFORE PRIVATE "${copy_root}")
endfunction()
