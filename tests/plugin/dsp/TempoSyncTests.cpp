// The LFO's rate and phase against the host transport, and the Random waveform's level.
#include "tests/plugin/EngineTestSupport.h"

#include <cmath>
#include <set>

namespace
{
using namespace enginetest;

constexpr double rate = 1000.0; // a 1 Hz LFO lasts 1000 samples

// Volume mode with a rising saw at full depth on a constant input: the output is the LFO's cycle
// fraction (after the 1 ms smoother), so each cycle ends with a drop.
std::unique_ptr<UndulorProcessor> sawProcessor (int division, bool sync = true)
{
    auto processor = makeProcessor (rate);
    selectFreeRunning (*processor, undulor::volumeMode, undulor::sawUpWave, 1.0f, 100.0f);
    setModeParam (*processor, undulor::volumeMode, "Sync", sync ? 1.0f : 0.0f);
    setModeParam (*processor, undulor::volumeMode, "Division", (float) division);
    processor->prepareToPlay (rate, 512);
    return processor;
}

// Mean distance between the drops of the saw, in samples.
double meanPeriod (const std::vector<float>& out)
{
    std::vector<size_t> drops;
    for (size_t i = 1; i < out.size(); ++i)
        if (out[i] < out[i - 1] - 0.3f)
            drops.push_back (i);
    if (drops.size() < 2)
        return 0.0;
    return (double) (drops.back() - drops.front()) / (double) (drops.size() - 1);
}

struct PeriodRow
{
    double bpm;
    int division;
    double periodSamples; // 60 / bpm x beats x sample rate
};

TEST (TempoSync, PeriodFollowsTheHostTempoWhileStopped)
{
    // clang-format off
    const PeriodRow rows[] = {
        { 120.0, 8,  500.0 },  // "1/4"
        { 60.0,  3,  4000.0 }, // "1 bar"
        { 90.0,  4,  2000.0 }, // "1/2 D", 3 beats
        { 150.0, 12, 400.0 / 3.0 }, // "1/8 T"
    };
    // clang-format on

    for (const auto& row : rows)
    {
        auto processor = sawProcessor (row.division);
        TestPlayHead head;
        head.set (row.bpm, 0.0, false);
        processor->setPlayHead (&head);

        const auto out = processConstant (*processor, 2, 20000, 1.0f);
        EXPECT_NEAR (meanPeriod (out[0]), row.periodSamples, 0.05) << row.bpm << " BPM, division " << row.division;
        EXPECT_DOUBLE_EQ (processor->hostBpm.load(), row.bpm);
        EXPECT_FLOAT_EQ (processor->getEngine().lfoHz(), (float) (rate / row.periodSamples));
    }
}

TEST (TempoSync, WithoutTempoTheLfoRunsAt120Bpm)
{
    enum Source
    {
        noPlayHead,
        noPosition,
        positionWithoutTempo
    };

    for (const auto source : { noPlayHead, noPosition, positionWithoutTempo })
    {
        auto processor = sawProcessor (8); // "1/4": 500 samples at 120 BPM
        TestPlayHead head;
        if (source == positionWithoutTempo)
            head.set ({}, 0.0, false);
        if (source != noPlayHead)
            processor->setPlayHead (&head);

        const auto out = processConstant (*processor, 2, 20000, 1.0f);
        EXPECT_NEAR (meanPeriod (out[0]), 500.0, 0.05) << source;
        EXPECT_DOUBLE_EQ (processor->hostBpm.load(), 120.0);
    }
}

TEST (TempoSync, PlayingHostReanchorsThePhaseEveryBlock)
{
    auto processor = sawProcessor (11); // "1/8": half a beat per cycle
    TestPlayHead head;
    processor->setPlayHead (&head);
    juce::AudioBuffer<float> buffer (2, 100);
    juce::MidiBuffer midi;

    for (const double ppq : { 3.3, 0.0, 17.25, 2.0 })
    {
        head.set (120.0, ppq, true);
        buffer.clear();
        processor->processBlock (buffer, midi);
        // 100 samples at 4 cycles per second and 1000 Hz after the anchor.
        EXPECT_NEAR (processor->getEngine().lfoPhase(), ppq / 0.5 + 100 * 0.004, 1.0e-9) << ppq;
    }

    // A block of no samples still anchors.
    head.set (120.0, 5.0, true);
    juce::AudioBuffer<float> empty (2, 0);
    processor->processBlock (empty, midi);
    EXPECT_DOUBLE_EQ (processor->getEngine().lfoPhase(), 10.0);
}

TEST (TempoSync, StoppedHostOrMissingPositionNeverReanchors)
{
    struct Row
    {
        bool playing;
        bool hasPpq;
    };

    for (const auto& row : { Row { false, true }, Row { true, false } })
    {
        auto processor = sawProcessor (11);
        TestPlayHead head;
        processor->setPlayHead (&head);
        juce::AudioBuffer<float> buffer (2, 250);
        juce::MidiBuffer midi;

        head.set (120.0, row.hasPpq ? juce::Optional<double> (7.3) : juce::Optional<double>(), row.playing);
        processor->processBlock (buffer, midi);
        processor->processBlock (buffer, midi);
        EXPECT_NEAR (processor->getEngine().lfoPhase(), 500 * 0.004, 1.0e-9)
            << "runs on from where it was; playing " << row.playing;
    }

    // When playback starts, the first block jumps to the song position.
    auto processor = sawProcessor (11);
    TestPlayHead head;
    processor->setPlayHead (&head);
    juce::AudioBuffer<float> buffer (2, 250);
    juce::MidiBuffer midi;
    head.set (120.0, 7.3, false);
    processor->processBlock (buffer, midi);
    head.set (120.0, 7.3, true);
    processor->processBlock (buffer, midi);
    EXPECT_NEAR (processor->getEngine().lfoPhase(), 7.3 / 0.5 + 250 * 0.004, 1.0e-9);
}

// Looping back across a cycle boundary lands in another cycle: the Random level is drawn anew. A jump
// within one cycle draws nothing.
TEST (TempoSync, LoopedPlaybackDrawsANewRandomLevel)
{
    auto processor = makeProcessor (rate);
    selectFreeRunning (*processor, undulor::panMode, undulor::randomWave, 1.0f, 100.0f);
    setModeParam (*processor, undulor::panMode, "Sync", 1.0f);
    setModeParam (*processor, undulor::panMode, "Division", 8.0f); // "1/4": one cycle per beat
    processor->prepareToPlay (rate, 512);

    TestPlayHead head;
    processor->setPlayHead (&head);
    juce::AudioBuffer<float> buffer (2, 10);
    juce::MidiBuffer midi;

    head.set (120.0, 3.5, true);
    processor->processBlock (buffer, midi);
    const float inFourthBeat = processor->getEngine().randomLevel();

    head.set (120.0, 3.2, true); // back, within the same cycle
    processor->processBlock (buffer, midi);
    EXPECT_EQ (processor->getEngine().randomLevel(), inFourthBeat);

    head.set (120.0, 0.1, true); // the loop's start: another cycle
    processor->processBlock (buffer, midi);
    EXPECT_NE (processor->getEngine().randomLevel(), inFourthBeat);
}

struct FloorRow
{
    double bpm;
    int division, expectedDivision;
    float expectedHz;
};

// Pitch mode's synced rate never goes below one cycle per second: it walks to shorter divisions.
TEST (TempoSync, PitchSyncedRateHasAOneHertzFloor)
{
    // clang-format off
    const FloorRow rows[] = {
        { 120.0, 0,  5,  1.0f },  // "8 bars" would be 1/16 Hz; "1/2" is exactly 1 Hz
        { 120.0, 8,  8,  2.0f },  // "1/4" is above the floor already
        { 60.0,  0,  8,  1.0f },  // "1/4" at 60 BPM
        { 3.0,   0,  17, 0.8f },  // even "1/64" is below 1 Hz: the shortest division
    };
    // clang-format on

    for (const auto& row : rows)
    {
        auto processor = makeProcessor (48000.0);
        selectFreeRunning (*processor, undulor::pitchMode, undulor::sineWave, 1.0f, 50.0f);
        setModeParam (*processor, undulor::pitchMode, "Sync", 1.0f);
        setModeParam (*processor, undulor::pitchMode, "Division", (float) row.division);
        TestPlayHead head;
        head.set (row.bpm, 0.0, false);
        processor->setPlayHead (&head);

        processConstant (*processor, 2, 512, 0.0f);
        EXPECT_EQ (processor->getEngine().playedDivision(), row.expectedDivision) << row.bpm;
        EXPECT_NEAR (processor->getEngine().lfoHz(), row.expectedHz, 1.0e-6f) << row.bpm;
    }

    // Other modes have no floor.
    auto processor = sawProcessor (0);
    processConstant (*processor, 2, 512, 0.0f);
    EXPECT_FLOAT_EQ (processor->getEngine().lfoHz(), 0.0625f);
}

// The Random level of each cycle at 10 Hz (100 samples per cycle), checked to hold through the cycle.
std::vector<float> randomLevelsPerCycle (int numCycles)
{
    auto processor = makeProcessor (rate);
    selectFreeRunning (*processor, undulor::volumeMode, undulor::randomWave, 10.0f, 100.0f);
    processor->prepareToPlay (rate, 512);

    std::vector<float> levels;
    juce::AudioBuffer<float> buffer (2, 1);
    juce::MidiBuffer midi;
    for (int i = 0; i < numCycles * 100; ++i)
    {
        processor->processBlock (buffer, midi);
        const int withinCycle = i % 100;
        if (withinCycle == 5)
        {
            levels.push_back (processor->getEngine().randomLevel());
        }
        else if (withinCycle > 5 && withinCycle < 95)
        {
            EXPECT_EQ (processor->getEngine().randomLevel(), levels.back()) << "sample " << i;
        }
    }
    return levels;
}

TEST (RandomWaveform, OneLevelPerCycleInRangeAndTheSameForEveryInstance)
{
    const auto levels = randomLevelsPerCycle (300);
    EXPECT_EQ (levels.front(), 1.0f) << "the first cycle after preparation has full level";

    double sum = 0.0;
    for (float level : levels)
    {
        EXPECT_GE (level, 0.2f);
        EXPECT_LE (level, 1.0f);
        sum += level;
    }
    EXPECT_NEAR (sum / (double) levels.size(), 0.6, 0.05);
    EXPECT_GT (std::set<float> (levels.begin(), levels.end()).size(), 290u);

    EXPECT_EQ (randomLevelsPerCycle (300), levels) << "every instance draws the same sequence";
}

TEST (RandomWaveform, LevelScalesTheSineOnTheOutput)
{
    auto processor = makeProcessor (rate);
    selectFreeRunning (*processor, undulor::panMode, undulor::randomWave, 1.0f, 100.0f);
    processor->prepareToPlay (rate, 512);

    // Second cycle: its peak (a quarter in) sets the pan position to the level.
    processConstant (*processor, 2, 1250, 1.0f);
    const float level = processor->getEngine().randomLevel();
    ASSERT_LT (level, 0.99f);
    EXPECT_NEAR (processor->getEngine().panPosition(), level, 1.0e-3f);
}
} // namespace
