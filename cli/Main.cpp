// vexel-sample: see SampleCommand.h, or run it with --help.

#include "SampleCommand.h"

#include <iostream>

int main (int argc, char** argv)
{
    // The processor's parameter tree wants a message manager; no display is needed.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return runSampleCommand (argc, argv, std::cout, std::cerr);
}
