#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

// Timers, fonts and the message queue work without a window once JUCE's GUI side is initialised.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
