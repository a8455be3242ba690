// Values a host sends as normalised parameter values to the built bundle: NaN, infinities and numbers
// outside [0, 1], to every parameter in every mode. JUCE's VST3 hosting passes them on unchanged in the
// next process call (its parameter cache and IParameterChanges queue do not look at the value), and
// JUCE's VST3 wrapper sets the plug-in's parameters from them, where a NaN stays a NaN. The output
// must stay finite and bounded, and the instance must play on normally afterwards.
#include "HostTestSupport.h"
#include "host/ParameterSettings.h"
#include "plugin/PluginProcessor.h"
#include "plugin/params/Parameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace undulor;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

struct SineInput
{
    void fill (juce::AudioBuffer<float>& block)
    {
        for (int i = 0; i < block.getNumSamples(); ++i)
        {
            const auto sample = 0.5f * (float) std::sin (phase);
            phase = std::fmod (phase + 2.0 * juce::MathConstants<double>::pi * 330.0 / sampleRate,
                               2.0 * juce::MathConstants<double>::pi);
            block.setSample (0, i, sample);
            block.setSample (1, i, -sample);
        }
    }

    double phase = 0.0;
};
} // namespace

TEST (HostedParameters, NonFiniteAndOutOfRangeValuesGiveFiniteBoundedOutput)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float values[] = { nan, inf, -inf, -1.0f, 2.0f, 1.0e30f };

    for (int mode = 0; mode < numModes; ++mode)
    {
        const std::string name = modeNames[(size_t) mode];
        auto plugin = hosttest::loadBuiltBundle (sampleRate, blockSize);
        auto& instance = *plugin;
        host::applySetting (instance, juce::String ("target=") + name);
        host::applySetting (instance, juce::String (modePrefixes[(size_t) mode]) + "Depth=100");
        instance.prepareToPlay (sampleRate, blockSize);

        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        SineInput input;
        long checkedBlocks = 0;

        const auto play = [&] (int numBlocks, const std::string& what)
        {
            for (int i = 0; i < numBlocks; ++i, ++checkedBlocks)
            {
                input.fill (block);
                instance.processBlock (block, midi);

                for (int channel = 0; channel < 2; ++channel)
                    for (int s = 0; s < blockSize; ++s)
                    {
                        // 24 dB of output gain on a sine of amplitude 0.5, and a little room.
                        const float sample = block.getSample (channel, s);
                        ASSERT_TRUE (std::isfinite (sample) && std::abs (sample) <= 12.0f)
                            << what << ": " << sample << " at " << s << " of channel " << channel;
                    }
            }
        };

        play (2, name);
        for (auto* parameter : instance.getParameters())
        {
            const float before = parameter->getValue();
            for (const float value : values)
            {
                const auto what = name + ", " + parameter->getName (100).toStdString() + " = " + std::to_string (value);
                parameter->setValue (value);
                play (3, what);
                if (::testing::Test::HasFatalFailure())
                    return;

                parameter->setValue (before);
                play (1, what + ", then the value before");
            }
        }

        EXPECT_GT (checkedBlocks, 26 * 6 * 4) << name;
        instance.releaseResources();
    }
}

// Texts a host's own value field sends through the edit controller (getParamValueByString): each gives
// the value the plug-in's panel would take from it, and a text that reads as no value gives the value
// the parameter holds, so that the host keeps it.
TEST (HostedParameters, TypedTextsReadAsThePanelReadsThemAndUnreadableOnesKeepTheValue)
{
    auto plugin = hosttest::loadBuiltBundle (sampleRate, blockSize);
    auto& instance = *plugin;
    UndulorProcessor reference; // its parameters' ranges read the results in units

    struct Case
    {
        const char* setting; // what the parameter holds first
        const char* id;
        const char* text;
        float expected; // in the parameter's own units
    };

    const Case cases[] = {
        { "volumeRate=2.5", "volumeRate", "abc", 2.5f },
        { "volumeRate=2.5", "volumeRate", "", 2.5f },
        { "volumeRate=2.5", "volumeRate", "nan", 2.5f },
        { "volumeRate=2.5", "volumeRate", "4 Hz", 4.0f },
        { "volumeDepth=60", "volumeDepth", "-3", 0.0f },
        { "volumeDepth=60", "volumeDepth", "x", 60.0f },
        { "output=-6", "output", "abc", -6.0f },
        { "volumeDivision=1/2", "volumeDivision", "1/8d", 10.0f },
        { "volumeDivision=1/2", "volumeDivision", "1/4 triplet", 9.0f },
        { "volumeDivision=1/2", "volumeDivision", "2 bar", 2.0f },
        { "volumeDivision=1/2", "volumeDivision", "abc", 5.0f },
        { "target=Pitch", "target", "pan", 3.0f },
        { "target=Pitch", "target", "chorus", 2.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " '" + c.text + "'");
        host::applySetting (instance, c.setting);
        auto* parameter = host::findParameter (instance, c.id);
        ASSERT_NE (parameter, nullptr);
        auto* own = reference.apvts.getParameter (c.id);
        ASSERT_NE (own, nullptr);

        const float normalised = parameter->getValueForText (c.text);
        EXPECT_NEAR (own->convertFrom0to1 (normalised), c.expected, 1.0e-3f);
    }
}
