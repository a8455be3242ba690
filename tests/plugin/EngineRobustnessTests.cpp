// The engine under any sample rate, block size and host input: finite output, the same result
// however the host cuts the audio into blocks, and defined behaviour for values it should not get.
#include "EngineTestSupport.h"

#include <cmath>
#include <limits>

namespace
{
using namespace enginetest;
using Inspector = UndulorProcessorInspector;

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
        Inspector::useKernels (*processor, *kernels);
    processor->prepareToPlay (rate, blockSize);

    auto signal = noise (2, numSamples, 7);
    process (*processor, signal, blockSize,
             [&] (int)
             {
                 if (longestPitchDelay != nullptr)
                     *longestPitchDelay = std::max (*longestPitchDelay, Inspector::pitchDelaySamples (*processor));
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
    ASSERT_EQ (Inspector::delayLineLength (probe), 2048u);
    ASSERT_EQ (Inspector::pitchLatencySamples (probe), 1021);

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
        EXPECT_EQ (Inspector::delayLineLength (processor), 2048u) << bad;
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
        EXPECT_TRUE (std::isfinite (Inspector::lfoPhase (*processor)));
        EXPECT_DOUBLE_EQ (processor->hostBpm.load(), row.expectedBpm);
    }
}
} // namespace
