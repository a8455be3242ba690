// The engine under any sample rate, block size and host input: finite output, the same result
// however the host cuts the audio into blocks, and defined behaviour for values it should not get.
#include "tests/plugin/EngineTestSupport.h"

#include <cmath>
#include <limits>

namespace
{
using namespace enginetest;

bool isNormalOrZero (float x)
{
    return std::isfinite (x) && (x == 0.0f || std::abs (x) >= std::numeric_limits<float>::min());
}

TEST (EngineRobustness, NoiseGivesFiniteOutputAtEveryRateBlockSizeAndMode)
{
    int combination = 0;
    for (const double rate : { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
    {
        for (const int blockSize : { 1, 32, 441, 512, 4096 })
        {
            for (int mode = 0; mode < undulor::numModes; ++mode, ++combination)
            {
                // Every waveform and both rate sources turn up across the combinations, at full depth
                // and the highest output gain; half-way through, the next mode takes over.
                auto processor = makeProcessor (rate);
                selectFreeRunning (*processor, mode, combination % undulor::numWaveforms, 40.0f, 100.0f);
                setModeParam (*processor, mode, "Sync", (float) (combination / 6 % 2));
                setModeParam (*processor, mode, "Division", 17.0f);
                setParam (*processor, "output", 24.0f);
                processor->prepareToPlay (rate, blockSize);

                auto signal = noise (2, std::max (4 * blockSize, (int) (rate / 8)), combination);
                process (*processor, signal, blockSize,
                         [&] (int start)
                         {
                             if (start >= signal.numSamples() / 2)
                                 setParam (*processor, "target", (float) ((mode + 1) % undulor::numModes));
                         });

                for (const auto& channel : signal.channels)
                {
                    const auto bad = std::find_if_not (channel.begin(), channel.end(), isNormalOrZero);
                    ASSERT_EQ (bad, channel.end()) << "rate " << rate << ", block " << blockSize << ", mode " << mode
                                                   << ", sample " << (bad - channel.begin());
                }
            }
        }
    }
}

struct FreeRunning
{
    int mode, waveform;
    float rateHz, depth;
};

// clang-format off
const FreeRunning freeRunningRows[] = {
    { undulor::volumeMode, undulor::sineWave,     3.0f,  100.0f },
    { undulor::phaseMode,  undulor::triangleWave, 7.0f,  100.0f },
    { undulor::pitchMode,  undulor::randomWave,   11.0f, 100.0f },
    { undulor::pitchMode,  undulor::pwmWave,      1.0f,  100.0f },
    { undulor::panMode,    undulor::sawDownWave,  40.0f, 80.0f },
};
// clang-format on

Signal render (const FreeRunning& row, double rate, int blockSize, const undulor::EngineKernels* kernels = nullptr,
               int numSamples = 8 * 512, float* longestPitchDelay = nullptr)
{
    auto processor = makeProcessor (rate);
    selectFreeRunning (*processor, row.mode, row.waveform, row.rateHz, row.depth);
    setModeParam (*processor, row.mode, "Width", 5.0f);
    if (kernels != nullptr)
        processor->getEngine().useKernels (*kernels);
    processor->prepareToPlay (rate, blockSize);

    auto signal = noise (2, numSamples, 7);
    process (*processor, signal, blockSize,
             [&] (int)
             {
                 if (longestPitchDelay != nullptr)
                     *longestPitchDelay = std::max (*longestPitchDelay, processor->getEngine().pitchDelaySamples());
             });
    return signal;
}

void expectSameAudio (const Signal& a, const Signal& b, float tolerance, const std::string& what)
{
    for (size_t channel = 0; channel < a.channels.size(); ++channel)
    {
        float worst = 0.0f;
        for (size_t i = 0; i < a[channel].size(); ++i)
            worst = std::max (worst, std::abs (a[channel][i] - b[channel][i]));
        EXPECT_LE (worst, tolerance) << what << ", channel " << channel;
    }
}

TEST (EngineRobustness, OutputDoesNotDependOnTheHostBlockSize)
{
    for (const auto& row : freeRunningRows)
    {
        const auto reference = render (row, 48000.0, 512);
        for (const int blockSize : { 1, 7, 129, 375 })
            expectSameAudio (render (row, 48000.0, blockSize), reference, 1.0e-6f,
                             std::string (undulor::modeNames[(size_t) row.mode]) + " in blocks of " +
                                 std::to_string (blockSize));
    }
}

// At 63812.5 Hz the centre delay is 1021 samples and the 2048-slot lines leave three slots spare: a
// chunk may then write only that far ahead of its reads. A narrow pulse at the cents limit drives the
// delay close to twice the centre once per cycle (0.57 s).
TEST (EngineRobustness, LinesWithLittleHeadroomGiveTheSameAudioInLongBlocks)
{
    const FreeRunning row { undulor::pitchMode, undulor::pwmWave, 1.75f, 100.0f };
    const double rate = 63812.5;

    UndulorProcessor probe;
    probe.prepareToPlay (rate, 512);
    ASSERT_EQ (probe.getEngine().delayLineLength(), 2048u);
    ASSERT_EQ (probe.getEngine().pitchLatencySamples(), 1021);

    float longestDelay = 0.0f;
    const auto inLongBlocks = render (row, rate, 512, nullptr, 48000, &longestDelay);
    EXPECT_GT (longestDelay, 1990.0f) << "the delay reaches into the lines' last slots";
    expectSameAudio (inLongBlocks, render (row, rate, 1, nullptr, 48000), 1.0e-6f,
                     "long blocks against single samples");
}

TEST (EngineRobustness, BaselineAndAvx2KernelsGiveTheSameAudio)
{
    const auto* avx2 = undulor::avx2EngineKernels();
    if (avx2 == nullptr)
        GTEST_SKIP() << "this CPU has no AVX2 with FMA; only the baseline kernels run here";

    // FMA rounds the smoothers differently in their last bits: the Pitch delay (hundreds of samples)
    // ends up some 1e-3 samples apart, which on noise moves the output by about as much.
    for (const auto& row : freeRunningRows)
        expectSameAudio (render (row, 48000.0, 512, &undulor::baselineEngineKernels()),
                         render (row, 48000.0, 512, avx2), 2.0e-3f, undulor::modeNames[(size_t) row.mode]);
}

TEST (EngineRobustness, ProcessingBeforePreparationLeavesTheAudioAlone)
{
    UndulorProcessor processor;
    const auto input = noise (2, 256);
    auto signal = input;
    process (processor, signal, 256);
    EXPECT_EQ (signal.channels, input.channels);
}

TEST (EngineRobustness, SampleRatesThatAreNotUsableFallBackTo48kHz)
{
    for (const double bad :
         { 0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        UndulorProcessor processor;
        setParam (processor, "target", (float) undulor::pitchMode);
        processor.prepareToPlay (bad, 512);
        EXPECT_EQ (processor.getLatencySamples(), 768) << bad;
        EXPECT_EQ (processor.getEngine().delayLineLength(), 2048u) << bad;
        EXPECT_DOUBLE_EQ (processor.scopeSampleRate.load(), 48000.0) << bad;
    }
}

// Host transport values that are not numbers, or absurdly large, must not stop or poison the LFO.
TEST (EngineRobustness, UnusableTransportValuesKeepTheOutputFinite)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct Row
    {
        double bpm, ppq;
        double expectedBpm;
    };

    for (const auto& row :
         { Row { nan, 1.0, 120.0 }, Row { inf, 1.0, 120.0 }, Row { 120.0, nan, 120.0 }, Row { 120.0, inf, 120.0 },
           Row { 120.0, 1.0e300, 120.0 }, Row { 1.0e12, 1.0, 10000.0 }, Row { -60.0, -3.0, 0.0 } })
    {
        auto processor = makeProcessor (48000.0);
        selectFreeRunning (*processor, undulor::pitchMode, undulor::randomWave, 1.0f, 100.0f);
        setModeParam (*processor, undulor::pitchMode, "Sync", 1.0f);
        TestPlayHead head;
        head.set (row.bpm, row.ppq, true);
        processor->setPlayHead (&head);
        processor->prepareToPlay (48000.0, 512);

        auto signal = noise (2, 4096);
        process (*processor, signal, 512);
        for (const auto& channel : signal.channels)
            EXPECT_TRUE (std::all_of (channel.begin(), channel.end(), isNormalOrZero)) << row.bpm << " " << row.ppq;
        EXPECT_TRUE (std::isfinite (processor->getEngine().lfoPhase()));
        EXPECT_DOUBLE_EQ (processor->hostBpm.load(), row.expectedBpm);
    }
}

// Raw values a host, a wrapper or a bug might leave in any parameter, in every mode: a value that is not
// finite reads as the last finite one, a finite one out of range as the nearest end of the range.
// Twin instances, one given the bad value and the other the value it must read as, play the same.
TEST (EngineRobustness, RawParameterValuesAreLimitedAndNonFiniteOnesKeepTheLastFiniteValue)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float badValues[] = { nan, inf, -inf, -1.0f, 2.0f, 1.0e30f };
    constexpr int blockSize = 512;

    for (int mode = 0; mode < undulor::numModes; ++mode)
    {
        std::array<std::unique_ptr<UndulorProcessor>, 2> twins { makeProcessor (48000.0), makeProcessor (48000.0) };
        for (auto& processor : twins)
        {
            // Every parameter away from its default, so that the last value and the default differ.
            for (auto* parameter : processor->getParameters())
                parameter->setValueNotifyingHost (0.3f);
            setParam (*processor, "target", (float) mode);
            processor->prepareToPlay (48000.0, blockSize);
        }

        auto& bad = *twins[0];
        auto& good = *twins[1];
        juce::Random random (mode);
        juce::MidiBuffer midi;

        const auto playBoth = [&] (int numBlocks, const std::string& what)
        {
            for (int block = 0; block < numBlocks; ++block)
            {
                juce::AudioBuffer<float> input (2, blockSize);
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < blockSize; ++i)
                        input.setSample (c, i, random.nextFloat() - 0.5f);

                auto badOut = input, goodOut = input;
                bad.processBlock (badOut, midi);
                good.processBlock (goodOut, midi);

                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < blockSize; ++i)
                    {
                        const float sample = badOut.getSample (c, i);
                        // 24 dB of output gain on a signal within +-0.5, and a little room.
                        ASSERT_TRUE (std::isfinite (sample) && std::abs (sample) <= 12.0f) << what << ": " << sample;
                        ASSERT_EQ (sample, goodOut.getSample (c, i)) << what << ", sample " << i;
                    }
            }
        };

        for (auto* parameter : bad.getParameters())
        {
            const auto id = dynamic_cast<juce::RangedAudioParameter*> (parameter)->getParameterID();
            const auto& range = dynamic_cast<juce::RangedAudioParameter*> (parameter)->getNormalisableRange();
            auto* badRaw = bad.apvts.getRawParameterValue (id);
            auto* goodRaw = good.apvts.getRawParameterValue (id);
            const float before = badRaw->load();

            for (const float value : badValues)
            {
                const auto what = std::string (undulor::modeNames[(size_t) mode]) + ", " + id.toStdString() + " = " +
                                  std::to_string (value);
                badRaw->store (value);
                if (std::isfinite (value))
                    goodRaw->store (juce::jlimit (range.start, range.end, value));

                playBoth (2, what);

                // The latency report reads the mode the same way.
                bad.timerCallback();
                good.timerCallback();
                EXPECT_EQ (bad.getLatencySamples(), good.getLatencySamples()) << what;

                badRaw->store (before);
                goodRaw->store (before);
                playBoth (1, what + ", restored");
            }
        }
    }
}
} // namespace
