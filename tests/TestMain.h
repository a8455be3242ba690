#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <iostream>

namespace undulor::test
{
// JUCE's hosting side asserts when a plug-in asks for a restart from a thread other than the host's
// message thread. JUCE 7's VST3 wrapper on Linux runs the plug-in's own message thread and restarts
// from there (after a latency change, say); JUCE's host copes with it, as real hosts do.
inline bool isToleratedHostingAssertion (const juce::String& message)
{
    return message.endsWith ("juce_VST3PluginFormat.cpp:3635");
}

// A JUCE assertion means JUCE was used wrongly: it fails the test that triggered it.
class AssertionsFailTests : public juce::Logger
{
    void logMessage (const juce::String& message) override
    {
        if (message.startsWith ("JUCE Assertion failure") && ! isToleratedHostingAssertion (message))
            ADD_FAILURE() << message;
        else
            std::cerr << message << std::endl;
    }
};

/** Runs every test with JUCE's GUI side initialised, so that timers, fonts and the message queue
    work without a window. */
inline int runAllTests (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    AssertionsFailTests logger;
    juce::Logger::setCurrentLogger (&logger);
    const int result = RUN_ALL_TESTS();
    juce::Logger::setCurrentLogger (nullptr);
    return result;
}
} // namespace undulor::test
