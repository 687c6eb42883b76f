#pragma once

#include "SampleCommand.h"

/** What applySampleEdits found besides the edits. */
struct EditOutcome
{
    /** The loop in the file is the input file's own. */
    bool loopFromInput = false;
    /** Why the input file's loop was left out, or empty. */
    juce::String inputLoopDropped;
};

/** The take's edits in their fixed order, through the same functions as the window's, and
    what the save then needs (END, the loop, safe start). A take whose LOOP is on carries
    the input file's loop, which --loop and --trim override. Empty when all could be
    made; otherwise why not, naming the option, with the take unchanged. */
juce::String applySampleEdits (Take& take, const SampleOptions& options, ExportOptions& exportOptions, EditOutcome& outcome);
