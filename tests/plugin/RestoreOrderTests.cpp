// A saved state restored after prepareToPlay and before the first block (the order of LV2 hosts:
// instantiate and prepare, restore, run) starts the sound at the restored settings, exactly as a
// restore before prepareToPlay (the order of VST3 hosts); a restore while audio plays ramps to the
// restored settings as a change of the parameters does.

#include "EngineTestSupport.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace enginetest;

constexpr double sampleRate = 48000.0;

struct RestoreCase
{
    const char* name;
    int mode;
    int waveform;
    float rateHz;
    float depthPercent;
    float outputDb;
};

// Each mode away from its defaults, with a depth and output level the ramps must reach.
const RestoreCase restoreCases[] = {
    { "Volume", undulor::volumeMode, undulor::pwmWave, 7.0f, 90.0f, -9.0f },
    { "Phase", undulor::phaseMode, undulor::triangleWave, 3.0f, 100.0f, 4.0f },
    { "Pitch", undulor::pitchMode, undulor::sineWave, 5.0f, 100.0f, -3.0f },
    { "Pan", undulor::panMode, undulor::sawUpWave, 2.0f, 100.0f, 6.0f },
};

void PrintTo (const RestoreCase& c, std::ostream* os)
{
    *os << c.name;
}

juce::MemoryBlock savedState (const RestoreCase& c)
{
    UndulorProcessor source;
    selectFreeRunning (source, c.mode, c.waveform, c.rateHz, c.depthPercent);
    setParam (source, "output", c.outputDb);
    juce::MemoryBlock state;
    source.getStateInformation (state);
    return state;
}

void restore (UndulorProcessor& processor, const juce::MemoryBlock& state)
{
    processor.setStateInformation (state.getData(), (int) state.getSize());
}

// A processor as JUCE's LV2 wrapper creates it, the wrapper that reports a restore's latency at once.
std::unique_ptr<UndulorProcessor> fresh()
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
    auto processor = std::make_unique<UndulorProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    processor->setRateAndBufferSizeDetails (sampleRate, 512);
    return processor;
}

int firstDifference (const Signal& a, const Signal& b)
{
    for (int i = 0; i < a.numSamples(); ++i)
        for (size_t channel = 0; channel < a.channels.size(); ++channel)
            if (a[channel][(size_t) i] != b[channel][(size_t) i])
                return i;
    return -1;
}

class RestoreOrder : public ::testing::TestWithParam<RestoreCase>
{
};
} // namespace

TEST_P (RestoreOrder, AfterPrepareBeforeTheFirstBlockSoundsAsBeforePrepare)
{
    const auto state = savedState (GetParam());

    auto restoredFirst = fresh();
    restore (*restoredFirst, state);
    restoredFirst->prepareToPlay (sampleRate, 512);

    auto preparedFirst = fresh();
    preparedFirst->prepareToPlay (sampleRate, 512);
    restore (*preparedFirst, state);

    EXPECT_EQ (preparedFirst->getLatencySamples(), restoredFirst->getLatencySamples());
    EXPECT_EQ (preparedFirst->getLatencySamples(), GetParam().mode == undulor::pitchMode ? 768 : 0);

    auto expected = noise (2, 24000);
    auto actual = expected;
    process (*restoredFirst, expected, 256);
    process (*preparedFirst, actual, 256);

    EXPECT_EQ (firstDifference (actual, expected), -1) << "the outputs differ from this sample on";
    for (int mode = 0; mode < undulor::numModes; ++mode)
        EXPECT_EQ (preparedFirst->getEngine().modeWeight (mode), mode == GetParam().mode ? 1.0f : 0.0f);
}

// A second restore before the first block, or a host's second prepareToPlay, changes nothing of that.
TEST_P (RestoreOrder, RestoresAndPreparesInAnyNumberBeforeTheFirstBlockStartFromTheLast)
{
    const auto state = savedState (GetParam());
    const auto other =
        savedState ({ "other", (GetParam().mode + 1) % undulor::numModes, undulor::sineWave, 1.0f, 40.0f, 0.0f });

    auto restoredFirst = fresh();
    restore (*restoredFirst, state);
    restoredFirst->prepareToPlay (sampleRate, 512);

    auto twice = fresh();
    twice->prepareToPlay (sampleRate, 512);
    restore (*twice, other);
    restore (*twice, state);

    auto reprepared = fresh();
    reprepared->prepareToPlay (sampleRate, 512);
    restore (*reprepared, state);
    reprepared->prepareToPlay (sampleRate, 512);

    auto expected = noise (2, 12000, 5);
    auto afterTwo = expected;
    auto afterReprepare = expected;
    process (*restoredFirst, expected, 100);
    process (*twice, afterTwo, 100);
    process (*reprepared, afterReprepare, 100);

    EXPECT_EQ (firstDifference (afterTwo, expected), -1);
    EXPECT_EQ (firstDifference (afterReprepare, expected), -1);
    EXPECT_EQ (twice->getLatencySamples(), restoredFirst->getLatencySamples());
}

// Once a block has run, a restore is a change while playing: the mode crossfades and the depth and
// output ramp over 20 ms, sample for sample as the same values set through the parameters.
TEST_P (RestoreOrder, WhilePlayingRampsAsAParameterChange)
{
    const auto& c = GetParam();
    const auto state = savedState (c);

    auto restoredWhilePlaying = fresh();
    restoredWhilePlaying->prepareToPlay (sampleRate, 512);
    auto changedWhilePlaying = fresh();
    changedWhilePlaying->prepareToPlay (sampleRate, 512);

    auto restoredOutput = noise (2, 9600, 9);
    auto changedOutput = restoredOutput;
    process (*restoredWhilePlaying, restoredOutput, 64,
             [&] (int start)
             {
                 if (start == 4800)
                     restore (*restoredWhilePlaying, state);
             });
    process (*changedWhilePlaying, changedOutput, 64,
             [&] (int start)
             {
                 if (start == 4800)
                 {
                     selectFreeRunning (*changedWhilePlaying, c.mode, c.waveform, c.rateHz, c.depthPercent);
                     setParam (*changedWhilePlaying, "output", c.outputDb);
                 }
             });

    EXPECT_EQ (firstDifference (restoredOutput, changedOutput), -1);

    // One block of 64 samples after the restore, the crossfade to the restored mode is under way.
    auto played = fresh();
    played->prepareToPlay (sampleRate, 512);
    auto signal = noise (2, 128, 11);
    process (*played, signal, 64,
             [&] (int start)
             {
                 if (start == 64)
                     restore (*played, state);
             });
    const float weight = played->getEngine().modeWeight (c.mode);
    if (c.mode == undulor::volumeMode)
    {
        EXPECT_EQ (weight, 1.0f); // Volume is the default mode: nothing to crossfade
    }
    else
    {
        EXPECT_GT (weight, 0.0f);
        EXPECT_LT (weight, 0.2f);
    }
}

INSTANTIATE_TEST_SUITE_P (EveryMode, RestoreOrder, ::testing::ValuesIn (restoreCases),
                          [] (const ::testing::TestParamInfo<RestoreCase>& param) { return param.param.name; });
