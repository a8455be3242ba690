/*
 * Checks what a host can read from a processor before any audio runs: the bus layouts it accepts,
 * its fixed answers on name, MIDI, tail and programs, and the state a new instance starts with.
 * Each test builds its own processor and none calls prepareToPlay, so they can run in any order.
 * The bus test passes hand-built layouts to the layout check, while the others read getters, the
 * parameter tree and the values cached beside it.
 */
#include "plugin/PluginProcessor.h"

#include "velmor/InstanceHue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
using Set = juce::AudioChannelSet;

// Adds one bus per direction. A disabled set still adds a bus, only one without channels, which is
// not the same as a layout with no bus.
juce::AudioProcessor::BusesLayout layout (const Set& input, const Set& output)
{
    juce::AudioProcessor::BusesLayout result;
    result.inputBuses.add (input);
    result.outputBuses.add (output);
    return result;
}
} // namespace

TEST (ProcessorShell, AcceptsOnlyMatchingMonoOrStereoBuses)
{
    UndulorProcessor processor;

    struct Case
    {
        Set input, output;
        bool accepted;
    };

    // Equal widths are not enough: 5.1 to 5.1 and disabled to disabled both match and are still
    // refused.
    const Case cases[] = {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::stereo(), Set::mono(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::quadraphonic(), Set::stereo(), false },
        { Set::disabled(), Set::stereo(), false },
        { Set::disabled(), Set::disabled(), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout (c.input, c.output)), c.accepted)
            << c.input.getDescription() << " -> " << c.output.getDescription();

    // Here the input list is empty, so the check must answer without an input bus to look at.
    juce::AudioProcessor::BusesLayout noInputBus;
    noInputBus.outputBuses.add (Set::stereo());
    EXPECT_FALSE (processor.checkBusesLayoutSupported (noInputBus));
}

TEST (ProcessorShell, IdentityBusesAndSmallOverrides)
{
    UndulorProcessor processor;

    EXPECT_EQ (processor.getName(), "Undulor");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);

    // Asserted rather than expected, because the lines below dereference bus 0 of each direction.
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 0)->getDefaultLayout(), Set::stereo());
    EXPECT_EQ (processor.getBus (false, 0)->getDefaultLayout(), Set::stereo());
    EXPECT_TRUE (processor.getBus (true, 0)->isEnabledByDefault());
}

TEST (ProcessorShell, OneProgramNamedDefault)
{
    UndulorProcessor processor;

    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    processor.setCurrentProgram (3);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    processor.changeProgramName (0, "Renamed");
    EXPECT_EQ (processor.getProgramName (0), "Default");
    EXPECT_EQ (processor.getProgramName (5), "");
    EXPECT_EQ (processor.getProgramName (-1), "");
}

TEST (ProcessorShell, FreshInstanceState)
{
    UndulorProcessor processor;
    const auto& state = processor.apvts.state;

    EXPECT_EQ (state.getType().toString(), "Undulor");
    ASSERT_TRUE (state.hasProperty (velmor::InstanceHue::propertyId));
    const double hue = state.getProperty (velmor::InstanceHue::propertyId);
    EXPECT_GE (hue, 0.0);
    // The hue is a fraction of a turn in whole degrees, 0 to 359. A full 360 would repeat the
    // colour of 0.
    EXPECT_LE (hue, 359.0 / 360.0);
    EXPECT_NEAR (hue * 360.0, std::round (hue * 360.0), 1e-3) << "a whole number of degrees";
    EXPECT_FLOAT_EQ (processor.accentHue.load(), (float) hue);
    // The type is checked apart from the value, since the cast below would also turn the text "1"
    // into 1.
    EXPECT_TRUE (state.getProperty ("stateVersion").isInt());
    EXPECT_EQ ((int) state.getProperty ("stateVersion"), 1);

    const float expectedMs[] = { 2000.0f, 20.0f, 20.0f, 2000.0f };
    for (size_t mode = 0; mode < 4; ++mode)
        EXPECT_EQ (processor.scopeMs[mode].load(), expectedMs[mode]) << mode;

    // Four modes with six parameters each, plus target and output, make 26.
    EXPECT_EQ (state.getNumChildren(), 26);
    for (const auto* parameter : processor.getParameters())
        EXPECT_NE (processor.apvts.getRawParameterValue (
                       dynamic_cast<const juce::RangedAudioParameter*> (parameter)->getParameterID()),
                   nullptr);
}

TEST (ProcessorShell, InstancesDrawTheirOwnHues)
{
    // Each instance draws a whole number of degrees; twenty instances all landing on one hue would
    // mean the draw is not random (probability 360^-19).
    std::set<int> degrees;
    for (int i = 0; i < 20; ++i)
    {
        UndulorProcessor processor;
        // Rounding to whole degrees keeps float error from counting as a second hue.
        degrees.insert (juce::roundToInt (processor.accentHue.load() * 360.0f));
    }
    EXPECT_GT (degrees.size(), 1u);
}
