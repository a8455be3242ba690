// The audio thread's side of the scope capture: what it writes into the rings, and when.
#include "tests/plugin/EngineTestSupport.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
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

// The acquire load lets the caller read ring samples that were stored before the count was
// released. The count is a running total, not a slot; the slot is the count modulo the ring
// length.
std::uint64_t fullCount (const UndulorProcessor& p)
{
    return p.scopeFullWritePos.load (std::memory_order_acquire);
}

// Whole frames only: a frame still being gathered doesn't show in this count.
std::uint64_t decimatedCount (const UndulorProcessor& p)
{
    return p.scopeDecimatedWritePos.load (std::memory_order_acquire);
}

TEST (ScopeCapture, NothingIsWrittenBeforeAScopeViewExists)
{
    auto processor = transparentProcessor (48000.0);
    // A new capture doesn't count as interrupted. The first block processed without a view makes
    // it so, which the last line checks.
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
    // 441 is 55 * 8 + 1, so frames have to carry over from one block to the next.
    process (*processor, output, 441);

    // One second at 48 kHz: every sample, and 6000 frames of 8.
    ASSERT_EQ (fullCount (*processor), 48000u);
    ASSERT_EQ (decimatedCount (*processor), 6000u);
    // Capture was on before the first block, so there was no gap and both restart positions stay
    // at 0.
    EXPECT_EQ (processor->scopeFullRestartPos.load(), 0u);
    EXPECT_EQ (processor->scopeDecimatedRestartPos.load(), 0u);

    const auto& rings = *processor->liveScopeBuffers.load();
    for (size_t i = 0; i < 48000; ++i)
    {
        // Compared exactly, so the ring's mix must match this arithmetic to the bit. The input is
        // taken before the output gain.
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
            // The input ring was checked sample by sample above and can serve as the reference
            // here.
            inputMix.push_back (rings.input[(size_t) i]);
            // The rings hold no full-rate output mix, so it is rebuilt from both channels. Its
            // extremes must come from the mix itself: averaging the channels' extremes gives other
            // values when they peak at different samples.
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
        // With one channel nothing is halved. The 6 dB of output gain keeps the input ring
        // distinguishable from the output rings.
        ASSERT_EQ (rings.input[i], input[0][i]) << i;
        ASSERT_EQ (rings.left[i], output[0][i]) << i;
        ASSERT_EQ (rings.right[i], output[0][i]) << i;
    }
    // 4096 samples make 512 whole frames of 8.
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

    // The expected divisor is rate / 6000 rounded to the nearest whole number: 44100 / 6000 = 7.35
    // gives 7, 88200 / 6000 = 14.7 gives 15, and 8000 / 6000 = 1.33 gives 1.
    for (const auto& row : { Row { 44100.0, 7 }, Row { 48000.0, 8 }, Row { 88200.0, 15 }, Row { 96000.0, 16 },
                             Row { 192000.0, 32 }, Row { 8000.0, 1 } })
    {
        auto processor = transparentProcessor (row.rate);
        EXPECT_EQ (processor->getEngine().capture().decimation(), row.decimation) << row.rate;
        // The published rate is the one that results from the rounded divisor, not 6000: 44100 / 7
        // = 6300 and 88200 / 15 = 5880 frames per second.
        EXPECT_DOUBLE_EQ (processor->scopeDecimatedRate.load(), row.rate / row.decimation);
        EXPECT_DOUBLE_EQ (processor->scopeSampleRate.load(), row.rate);

        processor->startScopeCapture();
        processConstant (*processor, 2, (int) row.rate, 0.25f, 1000);
        // One second of samples. The divisors go into their rates without remainder, so no partial
        // frame is left over.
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
    // The block sent while closed carries -0.9, which would show in the next frame's minimum if it
    // were captured.
    processConstant (*processor, 2, 5, -0.9f);
    EXPECT_EQ (fullCount (*processor), 12u);
    EXPECT_EQ (decimatedCount (*processor), 1u);
    EXPECT_TRUE (processor->getEngine().capture().isInterrupted());

    processor->startScopeCapture();
    Signal second (2, 8);
    for (size_t i = 0; i < 8; ++i)
        second[0][i] = second[1][i] = 0.1f + 0.01f * (float) i;
    process (*processor, second, 8);

    // 12 samples and 1 frame had been published before the gap, so readers start again from those
    // counts.
    EXPECT_EQ (processor->scopeFullRestartPos.load(), 12u);
    EXPECT_EQ (processor->scopeDecimatedRestartPos.load(), 1u);
    EXPECT_EQ (fullCount (*processor), 20u);
    ASSERT_EQ (decimatedCount (*processor), 2u) << "a whole frame of new samples, none of the old four";

    const auto& rings = *processor->liveScopeBuffers.load();
    // The count alone can't show that the four old samples are gone, since 4 + 8 would also
    // complete exactly one frame. The extremes can: an old 0.9 would replace the maximum of 0.1 +
    // 7 * 0.01 = 0.17.
    EXPECT_FLOAT_EQ (rings.inputMin[1], 0.1f);
    EXPECT_FLOAT_EQ (rings.inputMax[1], 0.17f);
    EXPECT_FLOAT_EQ (rings.leftMax[1], 0.17f);
    EXPECT_FALSE (processor->getEngine().capture().isInterrupted());
}

TEST (ScopeCapture, PreparationNeverResetsTheCounts)
{
    auto processor = transparentProcessor (48000.0);
    processor->startScopeCapture();
    // 125 frames of 8 with nothing left over, so the change of rate below has no partial frame to
    // drop.
    processConstant (*processor, 2, 1000, 0.5f);
    ASSERT_EQ (fullCount (*processor), 1000u);
    ASSERT_EQ (decimatedCount (*processor), 125u);

    // Counts that fell back to 0 would leave a reader's remembered position ahead of the writer.
    processor->prepareToPlay (96000.0, 512);
    EXPECT_EQ (fullCount (*processor), 1000u);
    EXPECT_EQ (decimatedCount (*processor), 125u);

    // At 96 kHz a frame takes 16 samples, so 1600 samples add 100 frames to the 125.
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
    // The address survives a stop and a start, so a reader may keep the pointer, as the threaded
    // test below does.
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
    // 144000 samples, enough for the ramp to pass its wrap at 2^16 twice.
    constexpr int blockSize = 480, numBlocks = 300;
    // A power of two, so each index times step is exact in a float and neighbouring samples can be
    // compared for equality.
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
                // Both channels carry the same value, so their mix in the input ring equals the
                // sample itself.
                for (int i = 0; i < blockSize; ++i, ++index)
                    for (int channel = 0; channel < 2; ++channel)
                        buffer.setSample (channel, i, (float) (index & 0xFFFFu) * step);
                processor->processBlock (buffer, midi);
                // Spreads the blocks over at least 300 ms, which leaves the reader time for many
                // passes while the writing goes on.
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
            done = true;
        });

    int checkedWindows = 0, toggles = 0;
    while (! done)
    {
        // Capture goes off at every 50th pass and on again 25 passes later. Samples processed
        // while it is off are missing from the ring, so the ramp may jump where capture resumes.
        if (++toggles % 50 == 0)
            processor->stopScopeCapture();
        else if (toggles % 50 == 25)
            processor->startScopeCapture();

        // The count is read before the restart position. A restart published between the two reads
        // then only shortens or cancels the window; in the opposite order an old restart could be
        // paired with a newer count, and the window would span a gap.
        const auto written = processor->scopeFullWritePos.load (std::memory_order_acquire);
        const auto restart =
            std::max<std::uint64_t> (processor->scopeFullRestartPos.load (std::memory_order_acquire), 1);
        // A comparison needs two neighbouring samples. The condition also keeps the unsigned
        // subtraction below from wrapping when the restart is ahead of the count.
        if (written > restart + 1)
        {
            // At most the newest 2048 samples, and none from before the restart. With restart 12
            // and written 5000 the window starts at 2952; with written 1000 it starts at 12.
            const auto first = std::max (restart, written - std::min<std::uint64_t> (written - restart, 2048));
            for (auto k = first + 1; k < written; ++k)
            {
                const float previous = rings->input[(size_t) ((k - 1) & Rings::fullMask)];
                const float current = rings->input[(size_t) (k & Rings::fullMask)];
                // The ramp's last value is 65535 / 65536; one more step reaches 1, where the
                // writer's index has wrapped to 0.
                const float expected = previous + step >= 1.0f ? 0.0f : previous + step;
                ASSERT_EQ (current, expected) << "count " << k;
            }
            ++checkedWindows;
        }
        std::this_thread::sleep_for (std::chrono::microseconds (300));
    }
    // The thread refers to locals of this test, so it must end before they are destroyed.
    audio.join();
    // Without this the test would also pass if no window had been long enough to check.
    EXPECT_GT (checkedWindows, 20);
}
// The capture's writer against a plain one that stores sample by sample, as a reader expects the rings:
// the full-rate rings hold the input mix and both outputs; every `decimation` samples one frame of each
// ring's minimum and maximum, folded in order with std::min and std::max (so a NaN counts only as a
// frame's first sample, and of equal values such as -0 and +0 the first one is kept); closing drops the
// partial frame and the next captured block restarts the readers; preparation restarts the frame.
class PlainWriter
{
public:
    // The counts start where the tested capture's feed starts, so that both writers use the same
    // slots. The rings start as zeros.
    PlainWriter (std::uint64_t fullStart, std::uint64_t decimatedStart)
        : fullCount (fullStart), decimatedCount (decimatedStart), full (3, std::vector<float> (Rings::fullLength)),
          decimated (8, std::vector<float> (Rings::decimatedLength))
    {
    }

    // Drops the frame in progress but leaves the counts and the ring contents as they are.
    void prepare (int decimation)
    {
        samplesPerFrame = decimation;
        counter = 0;
    }

    // Stands for one round of arm, write and finish on the real capture. Without stereo, inRight
    // and outRight are not read.
    void block (bool captured, const float* inLeft, const float* inRight, const float* outLeft, const float* outRight,
                int numSamples, bool stereo)
    {
        if (! captured)
        {
            counter = 0;
            interrupted = true;
            return;
        }
        // The restart positions move only when a captured block follows an uncaptured one. Closing
        // and reopening between two blocks therefore leaves no trace.
        if (interrupted)
        {
            interrupted = false;
            fullRestart = fullCount;
            decimatedRestart = decimatedCount;
        }

        for (size_t i = 0; i < (size_t) numSamples; ++i)
        {
            const float left = outLeft[i];
            const float right = stereo ? outRight[i] : left;
            // Input mix, output mix, left, right: the order of the pairs in `decimated`.
            const std::array<float, 4> values { stereo ? (inLeft[i] + inRight[i]) * 0.5f : inLeft[i],
                                                stereo ? (left + right) * 0.5f : left, left, right };

            // The slot comes from the count before it is raised, so the first sample goes to the
            // starting count's slot.
            const auto slot = (size_t) (fullCount++ % Rings::fullLength);
            full[0][slot] = values[0];
            full[1][slot] = left;
            full[2][slot] = right;

            for (size_t k = 0; k < 4; ++k)
            {
                // The running value must be the first argument: std::min and std::max return it
                // when their comparison is false, as it is for equal values and for NaN. A frame
                // of 0.5, NaN keeps 0.5, and one of NaN, 0.5 keeps NaN. Starting from an infinity
                // instead of the first sample would lose that leading NaN.
                low[k] = counter == 0 ? values[k] : std::min (low[k], values[k]);
                high[k] = counter == 0 ? values[k] : std::max (high[k], values[k]);
            }

            // The counter outlives the call, so a frame can begin in one block and end in a later
            // one.
            if (++counter == samplesPerFrame)
            {
                counter = 0;
                const auto frame = (size_t) (decimatedCount++ % Rings::decimatedLength);
                for (size_t k = 0; k < 4; ++k)
                {
                    // Minimum and maximum lie side by side: k = 2, the left output, fills rings 4
                    // and 5.
                    decimated[2 * k][frame] = low[k];
                    decimated[2 * k + 1][frame] = high[k];
                }
            }
        }
    }

    std::uint64_t fullCount, decimatedCount, fullRestart = 0, decimatedRestart = 0;
    std::vector<std::vector<float>> full;      // input mix, left, right
    std::vector<std::vector<float>> decimated; // min and max of: input mix, output mix, left, right

private:
    int samplesPerFrame = 1, counter = 0;
    // False at first, so a writer captured from its first block keeps restart positions of 0 even
    // though its counts start elsewhere.
    bool interrupted = false;
    std::array<float, 4> low {}, high {};
};

// In the order of PlainWriter::full, because the test pairs the two by index.
std::array<const float*, 3> fullRings (const Rings& rings)
{
    return { rings.input.get(), rings.left.get(), rings.right.get() };
}

// In the order of PlainWriter::decimated, each minimum before its maximum.
std::array<const float*, 8> decimatedRings (const Rings& rings)
{
    return { rings.inputMin.get(), rings.inputMax.get(), rings.outputMin.get(), rings.outputMax.get(),
             rings.leftMin.get(),  rings.leftMax.get(),  rings.rightMin.get(),  rings.rightMax.get() };
}

// Bit for bit, so that the sign of zero counts, except that any NaN equals any other (which of two NaNs
// a sum passes on depends on the order the compiler puts its operands in); `first` and `last` are counts,
// the ring wraps.
::testing::AssertionResult sameBits (const float* actual, const std::vector<float>& expected, std::uint64_t first,
                                     std::uint64_t last)
{
    const auto length = (std::uint64_t) expected.size();
    // An empty span, as after an uncaptured block, succeeds.
    for (auto count = first; count < last; ++count)
    {
        const auto slot = (size_t) (count % length);
        if (std::memcmp (&actual[slot], &expected[slot], sizeof (float)) != 0 &&
            ! (std::isnan (actual[slot]) && std::isnan (expected[slot])))
            return ::testing::AssertionFailure()
                   << "at count " << count << " (slot " << slot << "): " << actual[slot] << " instead of "
                   << expected[slot] << (std::signbit (expected[slot]) ? " (negative)" : "");
    }
    return ::testing::AssertionSuccess();
}

// Random blocks of noise, now and then with NaNs, infinities, signed zeros and runs of equal values.
void fillBlock (std::mt19937& random, std::vector<float>& samples, int numSamples)
{
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    std::uniform_int_distribution<int> kinds (0, 4), pick (0, 7);
    // One kind for the whole block, so that runs of zeros or of special values can fill entire
    // frames.
    const int kind = kinds (random);
    constexpr float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const std::array<float, 8> specials { nan, -nan, inf, -inf, 0.0f, -0.0f, 0.5f, -0.5f };

    // Entries from numSamples on keep what earlier blocks left there; both writers are given the
    // same numSamples.
    for (size_t i = 0; i < (size_t) numSamples; ++i)
    {
        switch (kind)
        {
            case 0:
                samples[i] = uniform (random);
                break;
            case 1:
                // On average one sample in eight is special, the rest noise.
                samples[i] = pick (random) == 0 ? specials[(size_t) pick (random)] : uniform (random);
                break;
            case 2:
                samples[i] = pick (random) < 4 ? 0.0f : -0.0f;
                break; // silence of either sign
            case 3:
                samples[i] = specials[(size_t) pick (random) % 8];
                break;
            default:
                // About a quarter is noise. The zeros between are positive at every third index
                // and negative elsewhere, so where zero is a frame's extreme, its sign depends on
                // which zero came first.
                samples[i] = pick (random) < 2 ? uniform (random) : (i % 3 == 0 ? 0.0f : -0.0f);
                break;
        }
    }
}

TEST (ScopeCapture, WriterMatchesAPlainSampleBySampleWriter)
{
    struct Row
    {
        double rate;
        bool stereo;
    };

    for (const auto& row :
         { Row { 48000.0, true }, Row { 44100.0, true }, Row { 96000.0, false }, Row { 8000.0, true },
           Row { 8000.0, false }, Row { 192000.0, true }, Row { 22050.0, false }, Row { 48000.0, false } })
    {
        SCOPED_TRACE (::testing::Message() << row.rate << (row.stereo ? " stereo" : " mono"));
        // Seeded from the row, so a failing block comes up again on the next run.
        std::mt19937 random ((unsigned) row.rate + (row.stereo ? 1u : 0u));

        // The counts start shortly before both rings wrap (and far from zero), so that blocks straddle
        // the wraps early.
        undulor::ScopeFeed feed;
        // 20011 samples remain before the full-rate ring wraps and 1999 frames before the
        // decimated one. At 8 samples a frame that is 15992 samples, so the two wraps fall at
        // different times.
        const std::uint64_t fullStart = 3 * (std::uint64_t) Rings::fullLength - 20011;
        const std::uint64_t decimatedStart = 5 * (std::uint64_t) Rings::decimatedLength - 1999;
        feed.scopeFullWritePos = fullStart;
        feed.scopeDecimatedWritePos = decimatedStart;
        undulor::ScopeCapture capture (feed);
        PlainWriter plain (fullStart, decimatedStart);

        capture.prepare (row.rate);
        // The divisor is taken from the capture, so this test covers what is done with it; its
        // value is checked by the decimation test above.
        plain.prepare (capture.decimation());
        feed.startScopeCapture();
        // Fetched once, which relies on stops and starts keeping the same rings.
        const auto& rings = *feed.liveScopeBuffers.load();

        // The largest block equals the length of the channel buffers below.
        std::uniform_int_distribution<int> sizes (1, 4096), small (1, 40), chance (0, 99);
        std::vector<std::vector<float>> channels (4, std::vector<float> (4096));
        std::uint64_t written = 0;
        bool active = true;

        // Runs until one and a half ring lengths have been captured; blocks sent while capture is
        // off don't count.
        for (int block = 0; written < 3 * (std::uint64_t) Rings::fullLength / 2; ++block)
        {
            const int roll = chance (random);
            if (roll < 8) // switched off or on between blocks
            {
                active = ! active;
                active ? feed.startScopeCapture() : feed.stopScopeCapture();
            }
            else if (roll < 10) // prepared again, at the same rate or another
            {
                // Roll 8 repeats the row's rate and roll 9 doubles it, which changes the divisor
                // in mid-stream: at 48000 from 8 to 16.
                capture.prepare (roll == 8 ? row.rate : row.rate * 2.0);
                plain.prepare (capture.decimation());
            }

            // Three blocks in ten have 1 to 40 samples and often end inside a frame; the others
            // can span many frames.
            const int numSamples = chance (random) < 30 ? small (random) : sizes (random);
            for (auto& channel : channels)
                fillBlock (random, channel, numSamples);

            // Kept so that the comparison below covers just the slots this block wrote.
            const auto fullBefore = plain.fullCount, decimatedBefore = plain.decimatedCount;
            // Null while capture is off, so it must agree with the toggles made before this block.
            auto* armed = capture.arm();
            ASSERT_EQ (armed != nullptr, active) << "block " << block;
            if (armed != nullptr)
                capture.write (*armed, channels[0].data(), channels[1].data(), channels[2].data(), channels[3].data(),
                               numSamples, row.stereo);
            // Runs after each block, captured or not, with the flag telling which. The counts are
            // compared only after it.
            capture.finish (armed != nullptr);
            plain.block (active, channels[0].data(), channels[1].data(), channels[2].data(), channels[3].data(),
                         numSamples, row.stereo);
            written += active ? (std::uint64_t) numSamples : 0;

            // Counts and restart positions are compared before the contents, because the ring
            // ranges below are taken from the plain writer's counts.
            ASSERT_EQ (feed.scopeFullWritePos.load(), plain.fullCount) << "block " << block;
            ASSERT_EQ (feed.scopeDecimatedWritePos.load(), plain.decimatedCount) << "block " << block;
            ASSERT_EQ (feed.scopeFullRestartPos.load(), plain.fullRestart) << "block " << block;
            ASSERT_EQ (feed.scopeDecimatedRestartPos.load(), plain.decimatedRestart) << "block " << block;
            for (size_t k = 0; k < 3; ++k)
                ASSERT_TRUE (sameBits (fullRings (rings)[k], plain.full[k], fullBefore, plain.fullCount))
                    << "full ring " << k << ", block " << block << " of " << numSamples;
            for (size_t k = 0; k < 8; ++k)
                ASSERT_TRUE (
                    sameBits (decimatedRings (rings)[k], plain.decimated[k], decimatedBefore, plain.decimatedCount))
                    << "decimated ring " << k << ", block " << block << " of " << numSamples;
        }

        // Both rings went round; everything in them, written or not, is the same.
        EXPECT_GT (plain.fullCount - fullStart, (std::uint64_t) 20011);
        // More than the 1999 frames that were left before the wrap, so the decimated ring was
        // written past its end and from slot 0 again.
        EXPECT_GT (plain.decimatedCount - decimatedStart, (std::uint64_t) 1999);
        for (size_t k = 0; k < 3; ++k)
            EXPECT_TRUE (sameBits (fullRings (rings)[k], plain.full[k], 0, Rings::fullLength)) << "full ring " << k;
        for (size_t k = 0; k < 8; ++k)
            EXPECT_TRUE (sameBits (decimatedRings (rings)[k], plain.decimated[k], 0, Rings::decimatedLength))
                << "decimated ring " << k;
    }
}
} // namespace
