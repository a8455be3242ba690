#include "RealtimeCounters.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

// A test program of its own: it replaces the global allocation functions (or, under sanitizers,
// installs allocation hooks) to count what the audio thread allocates.
int main (int argc, char** argv)
{
    rtcount::install();
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
