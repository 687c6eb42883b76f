// vexel-sample: see SampleCommand.h, or run it with --help.

#include "SampleCommand.h"

#include <iostream>

int main (int argc, char** argv)
{
    // The processor's parameter tree wants a message manager; no display is needed.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    return runSampleCommand (args, std::cout, std::cerr);
}
