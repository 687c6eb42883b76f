# Run after JUCE's LV2 helper has written the bundle's Turtle files:
#   cmake -DBUNDLE=<bundle folder> -P Lv2InstrumentClass.cmake
#
# The plug-in samples its audio input and plays its take from MIDI notes. JUCE 7.0.5 types
# a plug-in that is not a synth as a plain lv2:Plugin, and Ardour then treats it as an
# effect: on a MIDI track with strict I/O (Ardour's default) the track gets no audio
# outputs and the notes are never heard. Typed an instrument, it gets the plug-in's
# outputs there and keeps its inputs on audio tracks. Running it twice changes nothing.

if(NOT BUNDLE)
    message(FATAL_ERROR "Lv2InstrumentClass.cmake needs -DBUNDLE=...")
endif()

set(dsp_file "${BUNDLE}/dsp.ttl")
file(READ "${dsp_file}" dsp)
string(REPLACE "\n\ta lv2:Plugin ;\n" "\n\ta lv2:InstrumentPlugin ;\n" typed "${dsp}")
if(typed STREQUAL dsp AND NOT dsp MATCHES "\n\ta lv2:InstrumentPlugin ;\n")
    message(FATAL_ERROR "${dsp_file} does not have the layout this step knows; check what JUCE writes")
endif()
file(WRITE "${dsp_file}" "${typed}")
