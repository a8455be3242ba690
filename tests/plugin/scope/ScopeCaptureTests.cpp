// The audio thread's side of the scope capture: what it writes into the rings, and when.
#include "tests/plugin/EngineTestSupport.h"

#include <thread>

namespace
{
using namespace enginetest;
using Rings = UndulorProcessor::ScopeBuffers;

// Volume mode at depth 0: the output equals the input, so every ring's expected content is plain.
std::unique_ptr<UndulorProcessor> transparentProcessor (double rate, int numChannels = 2)
{
    auto processor = makeProcessor (rate, numChannels);
    selectFreeRunning (*processor, undulor::volumeMode, undulor::sineWave, 1.0f, 0.0f);
    processor->prepareToPlay (rate, 512);
    return processor;
}

std::uint64_t fullCount (const UndulorProcessor& p)
{
    return p.scopeFullWritePos.load (std::memory_order_acquire);
}

std::uint64_t decimatedCount (const UndulorProcessor& p)
{
    return p.scopeDecimatedWritePos.load (std::memory_order_acquire);
}

TEST (ScopeCapture, NothingIsWrittenBeforeAScopeViewExists)
{
    auto processor = transparentProcessor (48000.0);
    EXPECT_FALSE (processor->getEngine().capture().isInterrupted());

    processConstant (*processor, 2, 2048, 0.5f);
    EXPECT_EQ (processor->liveScopeBuffers.load(), nullptr);
    EXPECT_EQ (processor->liveScopeBuffers.load(), nullptr);
    EXPECT_EQ (fullCount (*processor), 0u);
    EXPECT_EQ (decimatedCount (*processor), 0u);
    EXPECT_TRUE (processor->getEngine().capture().isInterrupted());
}

TEST (ScopeCapture, StereoRingsHoldTheMixesAndMinMaxFramesOfEightSamples)
{
    auto processor = transparentProcessor (48000.0);
    setParam (*processor, "output", -6.0f); // output differs from input
    processor->prepareToPlay (48000.0, 512);
    processor->startScopeCapture();

    const auto input = noise (2, 48000);
    auto output = input;
    process (*processor, output, 441);

    // One second at 48 kHz: every sample, and 6000 frames of 8.
    ASSERT_EQ (fullCount (*processor), 48000u);
    ASSERT_EQ (decimatedCount (*processor), 6000u);
    EXPECT_EQ (processor->scopeFullRestartPos.load(), 0u);
    EXPECT_EQ (processor->scopeDecimatedRestartPos.load(), 0u);

    const auto& rings = *processor->liveScopeBuffers.load();
    for (size_t i = 0; i < 48000; ++i)
    {
        ASSERT_EQ (rings.input[i], (input[0][i] + input[1][i]) * 0.5f) << i;
        ASSERT_EQ (rings.left[i], output[0][i]) << i;
        ASSERT_EQ (rings.right[i], output[1][i]) << i;
    }

    for (size_t frame = 0; frame < 6000; ++frame)
    {
        const auto first = (std::ptrdiff_t) (frame * 8), last = first + 8;
        std::vector<float> inputMix, outputMix;
        for (auto i = first; i < last; ++i)
        {
            inputMix.push_back (rings.input[(size_t) i]);
            outputMix.push_back ((output[0][(size_t) i] + output[1][(size_t) i]) * 0.5f);
        }
        const auto [inLow, inHigh] = std::minmax_element (inputMix.begin(), inputMix.end());
        const auto [outLow, outHigh] = std::minmax_element (outputMix.begin(), outputMix.end());
        const auto [leftLow, leftHigh] = std::minmax_element (output[0].begin() + first, output[0].begin() + last);
        const auto [rightLow, rightHigh] = std::minmax_element (output[1].begin() + first, output[1].begin() + last);

        ASSERT_EQ (rings.inputMin[frame], *inLow) << frame;
        ASSERT_EQ (rings.inputMax[frame], *inHigh) << frame;
        ASSERT_EQ (rings.outputMin[frame], *outLow) << frame;
        ASSERT_EQ (rings.outputMax[frame], *outHigh) << frame;
        ASSERT_EQ (rings.leftMin[frame], *leftLow) << frame;
        ASSERT_EQ (rings.leftMax[frame], *leftHigh) << frame;
        ASSERT_EQ (rings.rightMin[frame], *rightLow) << frame;
        ASSERT_EQ (rings.rightMax[frame], *rightHigh) << frame;
    }
}

TEST (ScopeCapture, MonoBusFillsLeftAndRightAlikeAndTheInputUnscaled)
{
    auto processor = transparentProcessor (48000.0, 1);
    setParam (*processor, "output", 6.0f);
    processor->prepareToPlay (48000.0, 512);
    processor->startScopeCapture();

    const auto input = noise (1, 4096);
    auto output = input;
    process (*processor, output, 512);

    const auto& rings = *processor->liveScopeBuffers.load();
    for (size_t i = 0; i < 4096; ++i)
    {
        ASSERT_EQ (rings.input[i], input[0][i]) << i;
        ASSERT_EQ (rings.left[i], output[0][i]) << i;
        ASSERT_EQ (rings.right[i], output[0][i]) << i;
    }
    for (size_t frame = 0; frame < 512; ++frame)
    {
        ASSERT_EQ (rings.leftMin[frame], rings.rightMin[frame]);
        ASSERT_EQ (rings.leftMax[frame], rings.rightMax[frame]);
        ASSERT_EQ (rings.outputMax[frame], rings.leftMax[frame]);
    }
}

TEST (ScopeCapture, DecimationGivesAboutSixThousandFramesPerSecond)
{
    struct Row
    {
        double rate;
        int decimation;
    };

    for (const auto& row : { Row { 44100.0, 7 }, Row { 48000.0, 8 }, Row { 88200.0, 15 }, Row { 96000.0, 16 },
                             Row { 192000.0, 32 }, Row { 8000.0, 1 } })
    {
        auto processor = transparentProcessor (row.rate);
        EXPECT_EQ (processor->getEngine().capture().decimation(), row.decimation) << row.rate;
        EXPECT_DOUBLE_EQ (processor->scopeDecimatedRate.load(), row.rate / row.decimation);
        EXPECT_DOUBLE_EQ (processor->scopeSampleRate.load(), row.rate);

        processor->startScopeCapture();
        processConstant (*processor, 2, (int) row.rate, 0.25f, 1000);
        EXPECT_EQ (decimatedCount (*processor), (std::uint64_t) ((int) row.rate / row.decimation)) << row.rate;
    }
}

// Closing the view takes effect at the next block: that block is not captured and the partial frame is
// dropped. Reopening starts the readers at the present counts and a fresh frame.
TEST (ScopeCapture, ClosingDropsThePartialFrameAndReopeningMovesTheRestartPositions)
{
    auto processor = transparentProcessor (48000.0);
    processor->startScopeCapture();

    Signal first (2, 12, 0.9f); // one whole frame and four samples of the next
    process (*processor, first, 12);
    EXPECT_EQ (fullCount (*processor), 12u);
    EXPECT_EQ (decimatedCount (*processor), 1u);

    processor->stopScopeCapture();
    processConstant (*processor, 2, 5, -0.9f);
    EXPECT_EQ (fullCount (*processor), 12u);
    EXPECT_EQ (decimatedCount (*processor), 1u);
    EXPECT_TRUE (processor->getEngine().capture().isInterrupted());

    processor->startScopeCapture();
    Signal second (2, 8);
    for (size_t i = 0; i < 8; ++i)
        second[0][i] = second[1][i] = 0.1f + 0.01f * (float) i;
    process (*processor, second, 8);

    EXPECT_EQ (processor->scopeFullRestartPos.load(), 12u);
    EXPECT_EQ (processor->scopeDecimatedRestartPos.load(), 1u);
    EXPECT_EQ (fullCount (*processor), 20u);
    ASSERT_EQ (decimatedCount (*processor), 2u) << "a whole frame of new samples, none of the old four";

    const auto& rings = *processor->liveScopeBuffers.load();
    EXPECT_FLOAT_EQ (rings.inputMin[1], 0.1f);
    EXPECT_FLOAT_EQ (rings.inputMax[1], 0.17f);
    EXPECT_FLOAT_EQ (rings.leftMax[1], 0.17f);
    EXPECT_FALSE (processor->getEngine().capture().isInterrupted());
}

TEST (ScopeCapture, PreparationNeverResetsTheCounts)
{
    auto processor = transparentProcessor (48000.0);
    processor->startScopeCapture();
    processConstant (*processor, 2, 1000, 0.5f);
    ASSERT_EQ (fullCount (*processor), 1000u);
    ASSERT_EQ (decimatedCount (*processor), 125u);

    processor->prepareToPlay (96000.0, 512);
    EXPECT_EQ (fullCount (*processor), 1000u);
    EXPECT_EQ (decimatedCount (*processor), 125u);

    processConstant (*processor, 2, 1600, 0.5f);
    EXPECT_EQ (fullCount (*processor), 2600u);
    EXPECT_EQ (decimatedCount (*processor), 225u);
}

TEST (ScopeCapture, RingsOutliveCaptureAndAreCreatedOnce)
{
    auto processor = transparentProcessor (48000.0);
    processor->startScopeCapture();
    const auto* rings = processor->liveScopeBuffers.load();
    ASSERT_NE (rings, nullptr);

    processor->stopScopeCapture();
    processor->startScopeCapture();
    EXPECT_EQ (processor->liveScopeBuffers.load(), rings);
    EXPECT_EQ (processor->liveScopeBuffers.load(), rings);
}
// One audio thread processes paced blocks while this thread switches the capture off and on and reads
// what was published: every unbroken stretch of the ring holds consecutive samples. Run under
// ThreadSanitizer, this checks the hand-over of the counts and the rings.
TEST (ScopeCapture, ReaderSeesConsecutiveSamplesWhileTheAudioThreadWrites)
{
    auto processor = transparentProcessor (48000.0);
    processor->startScopeCapture();
    const auto* rings = processor->liveScopeBuffers.load (std::memory_order_acquire);
    constexpr int blockSize = 480, numBlocks = 300;
    constexpr float step = 1.0f / 65536.0f; // each sample carries its index, modulo 2^16

    std::atomic<bool> done { false };
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            std::uint32_t index = 0;
            for (int block = 0; block < numBlocks; ++block)
            {
                for (int i = 0; i < blockSize; ++i, ++index)
                    for (int channel = 0; channel < 2; ++channel)
                        buffer.setSample (channel, i, (float) (index & 0xFFFFu) * step);
                processor->processBlock (buffer, midi);
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
            done = true;
        });

    int checkedWindows = 0, toggles = 0;
    while (! done)
    {
        if (++toggles % 50 == 0)
            processor->stopScopeCapture();
        else if (toggles % 50 == 25)
            processor->startScopeCapture();

        const auto written = processor->scopeFullWritePos.load (std::memory_order_acquire);
        const auto restart =
            std::max<std::uint64_t> (processor->scopeFullRestartPos.load (std::memory_order_acquire), 1);
        if (written > restart + 1)
        {
            const auto first = std::max (restart, written - std::min<std::uint64_t> (written - restart, 2048));
            for (auto k = first + 1; k < written; ++k)
            {
                const float previous = rings->input[(size_t) ((k - 1) & Rings::fullMask)];
                const float current = rings->input[(size_t) (k & Rings::fullMask)];
                const float expected = previous + step >= 1.0f ? 0.0f : previous + step;
                ASSERT_EQ (current, expected) << "count " << k;
            }
            ++checkedWindows;
        }
        std::this_thread::sleep_for (std::chrono::microseconds (300));
    }
    audio.join();
    EXPECT_GT (checkedWindows, 20);
}
} // namespace
