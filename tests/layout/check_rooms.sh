#!/usr/bin/env bash
# Every include in Source/ goes to its own room or to one below it (ARCHITECTURE.md): the
# machine's numbers at the ground, then the take, then the engine and the files side by
# side, then the plug-in, then the window. The one exception is the framework's: the
# processor creates its editor.
#
#   check_rooms.sh <Source folder>
set -euo pipefail
source_dir=$1

declare -A below=(
    [Machine]=""
    [Take]="Machine"
    [Engine]="Machine Take"
    [Files]="Machine Take"
    [Plugin]="Machine Take Engine Files"
    [UI]="Machine Take Engine Files Plugin"
)

failures=0
for path in "$source_dir"/*/*; do
    room=$(basename "$(dirname "$path")")
    if [ -z "${below[$room]+set}" ]; then
        echo "$path: $room is no room of ARCHITECTURE.md"
        failures=$((failures + 1))
        continue
    fi
    while IFS= read -r target; do
        [ "$target" = "$room" ] && continue
        [[ " ${below[$room]} " == *" $target "* ]] && continue
        if [ "$path" = "$source_dir/Plugin/VexelSamplerAudioProcessor.cpp" ] && grep -q '#include "UI/VexelSamplerAudioProcessorEditor.h"' "$path"; then
            [ "$target" = UI ] && [ "$(grep -c '#include "UI/' "$path")" = 1 ] && continue
        fi
        echo "$path includes from $target, above $room"
        failures=$((failures + 1))
    done < <(grep -oE '#include "[A-Za-z]+/' "$path" | sed -E 's/#include "([A-Za-z]+)\//\1/' | sort -u)
done

if [ "$failures" -gt 0 ]; then
    echo "rooms: $failures include(s) run upwards"
    exit 1
fi
echo "rooms: every include goes to its own room or below"
