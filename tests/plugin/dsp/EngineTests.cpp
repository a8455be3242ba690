// The engine's four targets, ramps, crossfade and latency, measured on the audio that comes out.
#include "tests/plugin/EngineTestSupport.h"

#include <cmath>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
using namespace enginetest;

constexpr double pi = 3.14159265358979323846;
constexpr double centConstant = 0.0005776226504666667; // relative speed change of one cent

float minOf (const std::vector<float>& v, size_t from, size_t to)
{
    return *std::min_element (v.begin() + (std::ptrdiff_t) from, v.begin() + (std::ptrdiff_t) to);
}

float maxOf (const std::vector<float>& v, size_t from, size_t to)
{
    return *std::max_element (v.begin() + (std::ptrdiff_t) from, v.begin() + (std::ptrdiff_t) to);
}

Signal tone (int numChannels, int numSamples, double hz, double sampleRate)
{
    Signal signal (numChannels, numSamples);
    for (auto& channel : signal.channels)
        for (size_t i = 0; i < channel.size(); ++i)
            channel[i] = (float) std::sin (2.0 * pi * hz * (double) i / sampleRate);
    return signal;
}

// Frequency of each period of a tone, from the rising zero crossings (interpolated), with the time of
// each measurement in samples.
struct FrequencyTrack
{
    std::vector<double> time, hz;
};

FrequencyTrack trackFrequency (const std::vector<float>& samples, double sampleRate, size_t from)
{
    FrequencyTrack track;
    double previous = -1.0;
    for (size_t i = from + 1; i < samples.size(); ++i)
    {
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f)
        {
            const double crossing = (double) (i - 1) + samples[i - 1] / (double) (samples[i - 1] - samples[i]);
            if (previous >= 0.0)
            {
                track.time.push_back (crossing);
                track.hz.push_back (sampleRate / (crossing - previous));
            }
            previous = crossing;
        }
    }
    return track;
}

double centsOf (double hz, double reference)
{
    return 1200.0 * std::log2 (hz / reference);
}

// Holds the LFO at a cycle fraction: synced to "1 bar" of a 1 BPM host that plays from the song position
// that puts the oscillator there; each block re-anchors it and it barely moves within a block.
void holdLfoAt (UndulorProcessor& processor, TestPlayHead& head, int mode, double cycleFraction)
{
    setModeParam (processor, mode, "Sync", 1.0f);
    setModeParam (processor, mode, "Division", 3.0f); // "1 bar", 4 beats
    head.set (1.0, cycleFraction * 4.0, true);
    processor.setPlayHead (&head);
}

struct VolumeRange
{
    float depth, low, high;
};

TEST (VolumeTarget, GainSwingsBetweenOneMinusDepthAndOne)
{
    for (const auto& row :
         { VolumeRange { 100.0f, 0.0f, 1.0f }, VolumeRange { 50.0f, 0.5f, 1.0f }, VolumeRange { 0.0f, 1.0f, 1.0f } })
    {
        auto processor = makeProcessor (48000.0);
        selectFreeRunning (*processor, undulor::volumeMode, undulor::sineWave, 1.0f, row.depth);
        processor->prepareToPlay (48000.0, 512);

        const auto out = processConstant (*processor, 2, 96000, 1.0f);
        EXPECT_NEAR (minOf (out[0], 48000, 96000), row.low, 1.0e-3) << "depth " << row.depth;
        EXPECT_NEAR (maxOf (out[0], 48000, 96000), row.high, 1.0e-3) << "depth " << row.depth;
        EXPECT_EQ (out[0], out[1]);
    }
}

class OutputGain : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor = makeProcessor (48000.0);
        selectFreeRunning (*processor, undulor::volumeMode, undulor::sineWave, 1.0f, 0.0f);
        processor->prepareToPlay (48000.0, 512);
    }

    std::unique_ptr<UndulorProcessor> processor;
    static constexpr int rampLength = 960; // 20 ms at 48 kHz
};

TEST_F (OutputGain, PlusTwentyFourDecibelsMultipliesBy15_848932)
{
    setParam (*processor, "output", 24.0f);
    processor->prepareToPlay (48000.0, 512);
    const auto out = processConstant (*processor, 2, 512, 0.5f);
    EXPECT_NEAR (out[0][100], 0.5f * 15.848932f, 1.0e-5f);
    EXPECT_NEAR (out[1][511], 0.5f * 15.848932f, 1.0e-5f);
}

TEST_F (OutputGain, RampsLinearlyOverTwentyMilliseconds)
{
    setParam (*processor, "output", 24.0f);
    const auto out = processConstant (*processor, 2, 2000, 1.0f, 100);
    const float target = 15.848932f, step = (target - 1.0f) / rampLength;

    EXPECT_NEAR (out[0][0], 1.0f + step, 1.0e-4f);
    for (size_t i = 1; i + 1 < rampLength; ++i)
        ASSERT_NEAR (out[0][i + 1] - out[0][i], step, 1.0e-4f) << i;
    EXPECT_NEAR (out[0][rampLength - 2], target - step, 1.0e-3f);
    EXPECT_FLOAT_EQ (out[0][rampLength - 1], target);
    EXPECT_FLOAT_EQ (out[0][1999], target);
}

TEST_F (OutputGain, NewTargetRestartsAFullLengthRampFromTheCurrentValue)
{
    setParam (*processor, "output", 24.0f);
    auto first = processConstant (*processor, 2, 480, 1.0f);
    const float reached = first[0][479];
    ASSERT_GT (reached, 7.0f);
    ASSERT_LT (reached, 9.0f);

    setParam (*processor, "output", 0.0f);
    const auto out = processConstant (*processor, 2, 1500, 1.0f, 100);
    const float step = (1.0f - reached) / rampLength;

    EXPECT_NEAR (out[0][0], reached + step, 1.0e-3f);
    EXPECT_NEAR (out[0][479], reached + 480.0f * step, 1.0e-3f) << "still ramping after the old ramp's end";
    EXPECT_GT (out[0][rampLength - 2], 1.0f);
    EXPECT_FLOAT_EQ (out[0][rampLength - 1], 1.0f);
    EXPECT_FLOAT_EQ (out[0][1499], 1.0f);
}

// Volume and Pan both see the LFO at +1 with full depth: Volume passes the input, Pan silences the left
// channel. Switching between them fades the left channel linearly to 0 over 20 ms.
TEST (ModeCrossfade, VolumeToPanIsALinearTwentyMillisecondFade)
{
    auto processor = makeProcessor (48000.0);
    for (int mode : { undulor::panMode, undulor::volumeMode })
    {
        selectFreeRunning (*processor, mode, undulor::pwmWave, 0.01f, 100.0f);
        setModeParam (*processor, mode, "Width", 95.0f);
    }
    processor->prepareToPlay (48000.0, 512);

    const auto before = processConstant (*processor, 2, 4800, 1.0f);
    EXPECT_NEAR (before[0][4799], 1.0f, 1.0e-6f);
    EXPECT_NEAR (processor->getEngine().panPosition(), 1.0f, 1.0e-5f) << "Pan runs while Volume is selected";

    setParam (*processor, "target", (float) undulor::panMode);
    const auto out = processConstant (*processor, 2, 2000, 1.0f);

    for (size_t i = 0; i < 960; ++i)
    {
        const float t = (float) (i + 1) / 960.0f;
        ASSERT_NEAR (out[0][i], 1.0f - t, 1.0e-4f) << i;
        ASSERT_NEAR (out[1][i], 1.0f, 1.0e-4f) << "the weights sum to 1, sample " << i;
    }
    EXPECT_NEAR (maxOf (out[0], 960, 2000), 0.0f, 1.0e-5f);
    EXPECT_NEAR (processor->getEngine().modeWeight (undulor::volumeMode) +
                     processor->getEngine().modeWeight (undulor::panMode),
                 1.0f, 1.0e-6f);
}

struct HeldLfo
{
    double cycleFraction; // where the LFO is held
    float value;          // the LFO there (Triangle / PWM)
    int leftDelay, rightDelay;
    float leftGain, rightGain;
};

// clang-format off
const HeldLfo heldLfoRows[] = {
    { 0.25, +1.0f, 0,   480, 0.0f, 1.0f },
    { 0.75, -1.0f, 480, 0,   1.0f, 0.0f },
    { 0.0,   0.0f, 0,   0,   1.0f, 1.0f },
};
// clang-format on

size_t peakIndex (const std::vector<float>& v, size_t from)
{
    return (size_t) (std::max_element (v.begin() + (std::ptrdiff_t) from, v.end()) - v.begin()) - from;
}

TEST (PhaseTarget, FullDepthDelaysOneChannelByTenMilliseconds)
{
    for (const auto& row : heldLfoRows)
    {
        auto processor = makeProcessor (48000.0);
        TestPlayHead head;
        selectFreeRunning (*processor, undulor::phaseMode, undulor::triangleWave, 1.0f, 100.0f);
        holdLfoAt (*processor, head, undulor::phaseMode, row.cycleFraction);
        processor->prepareToPlay (48000.0, 512);

        constexpr size_t impulseAt = 9600;
        Signal signal (2, 12000);
        signal[0][impulseAt] = signal[1][impulseAt] = 1.0f;
        process (*processor, signal, 512);

        EXPECT_EQ (peakIndex (signal[0], impulseAt), (size_t) row.leftDelay) << "LFO " << row.value;
        EXPECT_EQ (peakIndex (signal[1], impulseAt), (size_t) row.rightDelay) << "LFO " << row.value;
        EXPECT_NEAR (processor->displayPhase.load(), row.value, 1.0e-3f);
    }
}

TEST (PanTarget, FullDepthLowersTheChannelOppositeTheLfo)
{
    for (const auto& row : heldLfoRows)
    {
        auto processor = makeProcessor (48000.0);
        TestPlayHead head;
        selectFreeRunning (*processor, undulor::panMode, undulor::triangleWave, 1.0f, 100.0f);
        holdLfoAt (*processor, head, undulor::panMode, row.cycleFraction);
        processor->prepareToPlay (48000.0, 512);

        const auto out = processConstant (*processor, 2, 4800, 1.0f);
        EXPECT_NEAR (out[0][4799], row.leftGain, 1.0e-3f) << "LFO " << row.value;
        EXPECT_NEAR (out[1][4799], row.rightGain, 1.0e-3f) << "LFO " << row.value;
        EXPECT_NEAR (processor->displayPan.load(), row.value, 1.0e-3f);
    }
}

// A 1 kHz tone through the Pitch target: its frequency, measured period by period on the output, bends
// about a semitone either way, following the 5 Hz sine.
TEST (PitchTarget, SineAtFiveHertzBendsTheToneBySemitone)
{
    constexpr double rate = 48000.0;
    auto processor = makeProcessor (rate);
    selectFreeRunning (*processor, undulor::pitchMode, undulor::sineWave, 5.0f, 100.0f);
    processor->prepareToPlay (rate, 512);

    auto signal = tone (2, 96000, 1000.0, rate);
    float lowestDisplay = 0.0f, highestDisplay = 0.0f;
    process (*processor, signal, 512,
             [&] (int start)
             {
                 if (start >= 9600)
                 {
                     lowestDisplay = std::min (lowestDisplay, processor->displayPitchSemitones.load());
                     highestDisplay = std::max (highestDisplay, processor->displayPitchSemitones.load());
                 }
             });

    const auto track = trackFrequency (signal[0], rate, 9600);
    ASSERT_GT (track.hz.size(), 1000u);
    const double highest = centsOf (*std::max_element (track.hz.begin(), track.hz.end()), 1000.0);
    const double lowest = centsOf (*std::min_element (track.hz.begin(), track.hz.end()), 1000.0);
    // About a semitone: the read speed is 1 +- K x 100 cents, a little less after the 5 ms smoother.
    EXPECT_NEAR (highest, 100.0, 5.0);
    EXPECT_NEAR (lowest, -100.0, 5.0);

    // Up first: the sine rises from the start of each cycle (every 9600 samples).
    const auto firstPeak = std::max_element (track.hz.begin(), track.hz.begin() + 200) - track.hz.begin();
    const double peakCycleFraction = std::fmod (track.time[(size_t) firstPeak] / 9600.0, 1.0);
    EXPECT_NEAR (peakCycleFraction, 0.25, 0.05);

    EXPECT_EQ (signal[0], signal[1]);
    EXPECT_GT (highestDisplay, 0.9f);
    EXPECT_LT (highestDisplay, 1.05f);
    EXPECT_LT (lowestDisplay, -0.9f);
    EXPECT_GT (lowestDisplay, -1.05f);
}

// A 5 % pulse at 1 Hz needs a steep integral: the delay's headroom allows about 57 cents, so the long
// low part of the pulse plays about 57 cents flat at any depth above that.
TEST (PitchTarget, PulseDeviationIsLimitedByTheDelayHeadroom)
{
    struct Row
    {
        float depth;
        double cents; // the deviation aimed at
    };

    for (const auto& row : { Row { 100.0f, 57.15 }, Row { 60.0f, 57.15 }, Row { 40.0f, 40.0 } })
    {
        // A delay that grows by K x cents per sample reads 1 - K x cents as fast as it is written.
        const double expectedCents = centsOf (1.0 - centConstant * row.cents, 1.0);

        constexpr double rate = 48000.0;
        auto processor = makeProcessor (rate);
        selectFreeRunning (*processor, undulor::pitchMode, undulor::pwmWave, 1.0f, row.depth);
        setModeParam (*processor, undulor::pitchMode, "Width", 5.0f);
        processor->prepareToPlay (rate, 512);

        auto signal = tone (2, 96000, 1000.0, rate);
        float shortestDelay = 1.0e9f;
        process (*processor, signal, 64,
                 [&] (int) { shortestDelay = std::min (shortestDelay, processor->getEngine().pitchDelaySamples()); });

        // The low part: from 0.1 s after the pulse's edge to the cycle's end, in the second cycle.
        const auto track = trackFrequency (signal[0], rate, 48000);
        std::vector<double> lowPart;
        for (size_t i = 0; i < track.hz.size(); ++i)
            if (track.time[i] > 48000 + 7200 && track.time[i] < 96000 - 480)
                lowPart.push_back (centsOf (track.hz[i], 1000.0));

        ASSERT_GT (lowPart.size(), 500u);
        for (double cents : lowPart)
            ASSERT_NEAR (cents, expectedCents, 0.3) << "depth " << row.depth;

        EXPECT_GE (shortestDelay, 1.0f) << "the delay never reads ahead of the input";
    }
}

struct SampleRateRow
{
    double rate;
    size_t lineLength;
    int centreDelay;
};

TEST (DelayLines, SizedAndReportedPerSampleRate)
{
    // clang-format off
    const SampleRateRow rows[] = {
        { 44100.0,  2048, 706 },
        { 48000.0,  2048, 768 },
        { 88200.0,  4096, 1411 },
        { 96000.0,  4096, 1536 },
        { 192000.0, 8192, 3072 },
    };
    // clang-format on

    for (const auto& row : rows)
    {
        UndulorProcessor processor;
        setParam (processor, "target", (float) undulor::pitchMode);
        processor.prepareToPlay (row.rate, 512);

        EXPECT_EQ (processor.getEngine().delayLineLength(), row.lineLength) << row.rate;
        EXPECT_EQ (processor.getEngine().rightDelayLineLength(), row.lineLength) << row.rate;
        EXPECT_EQ (processor.getEngine().delayLineMask(), (int) row.lineLength - 1);
        EXPECT_EQ (processor.getEngine().pitchLatencySamples(), row.centreDelay) << row.rate;
        EXPECT_EQ (processor.getLatencySamples(), row.centreDelay) << row.rate;
        EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);

        setParam (processor, "target", (float) undulor::volumeMode);
        processor.prepareToPlay (row.rate, 512);
        EXPECT_EQ (processor.getLatencySamples(), 0) << row.rate;
    }
}

bool pumpMessagesUntil (const std::function<bool()>& done, int timeoutMs = 2000)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done() && juce::Time::getMillisecondCounter() < deadline)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    return done();
}

// The processor's 20 Hz timer reports the Pitch centre delay while Pitch is selected and 0 otherwise;
// the audio thread publishes the latency in effect for the scope every block.
TEST (Latency, FollowsModeChangesThroughTheTimer)
{
    auto processor = makeProcessor (48000.0);
    setParam (*processor, "target", (float) undulor::pitchMode);
    processor->prepareToPlay (48000.0, 512);
    ASSERT_EQ (processor->getLatencySamples(), 768);

    processConstant (*processor, 2, 512, 0.0f);
    EXPECT_EQ (processor->scopeLatencySamples.load(), 768);

    setParam (*processor, "target", (float) undulor::volumeMode);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return processor->getLatencySamples() == 0; }));
    processConstant (*processor, 2, 512, 0.0f);
    EXPECT_EQ (processor->scopeLatencySamples.load(), 0);

    setParam (*processor, "target", (float) undulor::pitchMode);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return processor->getLatencySamples() == 768; }));
}

// On one channel there is nothing to move between channels: Phase and Pan pass the input (times the
// output gain) whatever the LFO does, while Volume and Pitch still modulate.
TEST (MonoBus, PhaseAndPanPassTheInputVolumeAndPitchModulate)
{
    for (int mode = 0; mode < undulor::numModes; ++mode)
    {
        auto processor = makeProcessor (48000.0, 1);
        selectFreeRunning (*processor, mode, undulor::sineWave, 5.0f, 100.0f);
        setParam (*processor, "output", -6.0f);
        processor->prepareToPlay (48000.0, 512);

        const auto input = noise (1, 24000);
        auto signal = input;
        process (*processor, signal, 512);

        const float gain = std::pow (10.0f, -6.0f / 20.0f);
        double worst = 0.0;
        for (size_t i = 0; i < input[0].size(); ++i)
            worst = std::max (worst, (double) std::abs (signal[0][i] - gain * input[0][i]));

        if (mode == undulor::phaseMode || mode == undulor::panMode)
            EXPECT_LT (worst, 1.0e-6) << undulor::modeNames[(size_t) mode];
        else
            EXPECT_GT (worst, 0.05) << undulor::modeNames[(size_t) mode];
    }
}

// Depth 0 leaves the Volume gain at 1 and no target moves: every mode passes the input (Pitch behind
// its centre delay).
TEST (Depth, ZeroLeavesEveryTargetAtRest)
{
    for (int mode = 0; mode < undulor::numModes; ++mode)
    {
        auto processor = makeProcessor (48000.0);
        selectFreeRunning (*processor, mode, undulor::sineWave, 7.0f, 0.0f);
        processor->prepareToPlay (48000.0, 512);

        const auto input = noise (2, 9600);
        auto signal = input;
        process (*processor, signal, 512);

        const size_t delay = mode == undulor::pitchMode ? 768 : 0;
        for (size_t channel = 0; channel < 2; ++channel)
            for (size_t i = delay; i < input[0].size(); i += 97)
                ASSERT_NEAR (signal[channel][i], input[channel][i - delay], 1.0e-6f)
                    << undulor::modeNames[(size_t) mode] << " sample " << i;

        EXPECT_FLOAT_EQ (processor->getEngine().volumeGain(), 1.0f);
    }
}
// The editor offers no saws or pulse in Phase mode; if the parameter holds one anyway (automation, an
// old state), Phase plays it as Sine.
TEST (PhaseTarget, SawsAndPulsePlayAsSine)
{
    const auto renderPhase = [] (int waveform)
    {
        auto processor = makeProcessor (48000.0);
        selectFreeRunning (*processor, undulor::phaseMode, waveform, 3.0f, 100.0f);
        processor->prepareToPlay (48000.0, 512);
        auto signal = noise (2, 9600);
        process (*processor, signal, 512);
        return signal.channels;
    };

    const auto sine = renderPhase (undulor::sineWave);
    for (const int waveform : { undulor::sawUpWave, undulor::sawDownWave, undulor::pwmWave })
        EXPECT_EQ (renderPhase (waveform), sine) << undulor::waveformNames[(size_t) waveform];
    EXPECT_NE (renderPhase (undulor::triangleWave), sine);
}

// A waveform value written past the parameter (as no host or state restore can, but a raw value could
// be) reads as the nearest choice: the LFO always plays one of the six waveforms.
TEST (PitchTarget, WaveformValuesPastTheParameterPlayAsTheNearestChoice)
{
    const auto render = [] (float rawWaveform)
    {
        auto processor = makeProcessor (48000.0);
        selectFreeRunning (*processor, undulor::pitchMode, undulor::sineWave, 5.0f, 100.0f);
        processor->prepareToPlay (48000.0, 512);
        processor->apvts.getRawParameterValue ("pitchWaveform")->store (rawWaveform);

        // Several cycles: Random plays as Sine until its level first changes, at the second cycle.
        auto signal = noise (2, 24000);
        process (*processor, signal, 512);
        return signal.channels;
    };

    EXPECT_EQ (render (7.0f), render ((float) undulor::randomWave));
    EXPECT_EQ (render (1.0e30f), render ((float) undulor::randomWave));
    EXPECT_EQ (render (-3.0f), render ((float) undulor::sineWave));
    EXPECT_NE (render ((float) undulor::randomWave), render ((float) undulor::sineWave));
}
} // namespace
