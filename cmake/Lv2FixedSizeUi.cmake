# Run after JUCE's LV2 helper has written the bundle's Turtle files:
#   cmake -DBUNDLE=<bundle folder> -DURI=<plug-in URI> -P Lv2FixedSizeUi.cmake
#
# JUCE 7.0.5 lists ui:noUserResize among the UI's extension data (it is a feature, not an
# interface) and says nothing of it where hosts look before they load the UI, so GTK hosts
# (suil, Ardour, jalv) treat the window as user-resizable and never shrink it back from X2.
# This moves the declaration into manifest.ttl as an optional feature of the UI. Running
# it twice changes nothing.

foreach(name BUNDLE URI)
    if(NOT ${name})
        message(FATAL_ERROR "Lv2FixedSizeUi.cmake needs -D${name}=...")
    endif()
endforeach()

set(ui_file "${BUNDLE}/ui.ttl")
set(manifest_file "${BUNDLE}/manifest.ttl")

file(READ "${ui_file}" ui)
string(REPLACE "\tlv2:extensionData\n\t\tui:idleInterface ,\n\t\topts:interface ,\n\t\tui:noUserResize ,\n"
               "\tlv2:extensionData\n\t\tui:idleInterface ,\n\t\topts:interface ,\n" fixed_ui "${ui}")
if(fixed_ui STREQUAL ui AND ui MATCHES "ui:noUserResize ,\n\t\tui:resize ;")
    message(FATAL_ERROR "${ui_file} does not have the layout this step knows; check what JUCE writes")
endif()
file(WRITE "${ui_file}" "${fixed_ui}")

set(declaration "<${URI}:UI>\n\tlv2:optionalFeature <http://lv2plug.in/ns/extensions/ui#noUserResize> .\n")
file(READ "${manifest_file}" manifest)
string(FIND "${manifest}" "${declaration}" found)
if(found EQUAL -1)
    file(APPEND "${manifest_file}" "\n${declaration}")
endif()
