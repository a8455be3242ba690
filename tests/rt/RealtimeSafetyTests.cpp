// processBlock never allocates, frees or locks: counted over blocks of every mode, waveform, sync
// setting, a mode change, capture on and off, stereo and mono and several block sizes, and with the
// editor open, painted and its timers running between the blocks. The same holds for the host's bypass
// (processBlockBypassed) and for switching it on and off in every mode.
#include "RealtimeCounters.h"

#include "plugin/PluginProcessor.h"
#include "tests/velmor/KitTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

namespace
{
void setParam (UndulorProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

struct PlayingHost : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (128.0);
        info.setPpqPosition (ppq);
        info.setIsPlaying (true);
        return info;
    }

    double ppq = 0.0;
};

void* volatile kept = nullptr; // keeps the compiler from removing the control allocations

TEST (RealtimeCounters, SeeAnAllocationAndALockInsideTheRegion)
{
    rtcount::Region region;
    kept = std::malloc (24);
    std::free (kept);
    kept = ::operator new (40);
    ::operator delete (kept);

    std::mutex mutex;
    mutex.lock();
    mutex.unlock();

    const auto counts = region.counts();
    EXPECT_EQ (counts.allocations, 2);
    EXPECT_EQ (counts.frees, 2);
    if (rtcount::countsLocks())
    {
        EXPECT_EQ (counts.locks, 1);
    }
}

TEST (RealtimeCounters, IgnoreOtherThreads)
{
    rtcount::Region region;
    std::thread other (
        []
        {
            kept = std::malloc (24);
            std::free (kept);
        });
    other.join();
    // Starting the thread itself allocates on this thread; what counts is that the other thread's
    // malloc and free were not seen: thread creation frees nothing here.
    EXPECT_EQ (region.counts().frees, 0);
}

// What processBlock did, summed over blocks of every mode, waveform and sync setting, each combination
// ending with a mode change, with capture off and then on, in blocks of 1, 64, 441 and 4096 samples.
struct Sweep
{
    rtcount::Counts counts;
    long blocks = 0;
};

Sweep sweepEverySetting (int numChannels)
{
    Sweep sweep;
    UndulorProcessor processor;
    if (numChannels == 1)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::mono());
        layout.outputBuses.add (juce::AudioChannelSet::mono());
        EXPECT_TRUE (processor.setBusesLayout (layout));
    }
    processor.prepareToPlay (48000.0, 4096);

    PlayingHost host;
    juce::AudioBuffer<float> storage (numChannels, 4096);
    juce::MidiBuffer midi;
    juce::Random random (3);

    for (const bool capture : { false, true })
    {
        if (capture)
            processor.startScopeCapture(); // creates the rings: message thread, not counted
        else
            processor.stopScopeCapture();

        for (int mode = 0; mode < undulor::numModes; ++mode)
        {
            for (int waveform = 0; waveform < undulor::numWaveforms; ++waveform)
            {
                for (const bool sync : { false, true })
                {
                    setParam (processor, UndulorProcessor::paramId (mode, "Waveform"), (float) waveform);
                    setParam (processor, UndulorProcessor::paramId (mode, "Sync"), sync ? 1.0f : 0.0f);
                    setParam (processor, UndulorProcessor::paramId (mode, "Depth"), 100.0f);
                    setParam (processor, "output", (float) random.nextInt ({ -24, 25 }));
                    processor.setPlayHead (waveform % 2 == 0 ? &host : nullptr);

                    // Each combination ends with a change to the next mode, so crossfades run too.
                    for (int step = 0; step < 4; ++step)
                    {
                        if (step == 3)
                            setParam (processor, "target", (float) ((mode + 1) % undulor::numModes));
                        else if (step == 0)
                            setParam (processor, "target", (float) mode);

                        const int blockSize = std::array<int, 4> { 1, 64, 441, 4096 }[(size_t) step];
                        juce::AudioBuffer<float> buffer (storage.getArrayOfWritePointers(), numChannels, blockSize);
                        for (int c = 0; c < numChannels; ++c)
                            for (int i = 0; i < blockSize; ++i)
                                buffer.setSample (c, i, random.nextFloat() - 0.5f);
                        host.ppq += 0.37;

                        rtcount::Region region;
                        processor.processBlock (buffer, midi);
                        const auto counts = region.counts();
                        sweep.counts.allocations += counts.allocations;
                        sweep.counts.frees += counts.frees;
                        sweep.counts.locks += counts.locks;
                        ++sweep.blocks;
                    }
                }
            }
        }
    }

    return sweep;
}

class ProcessBlock : public ::testing::TestWithParam<int> // channels
{
};

TEST_P (ProcessBlock, NeverAllocatesOrFrees)
{
    const auto sweep = sweepEverySetting (GetParam());
    EXPECT_EQ (sweep.blocks, 2 * 4 * 6 * 2 * 4);
    EXPECT_EQ (sweep.counts.allocations, 0);
    EXPECT_EQ (sweep.counts.frees, 0);
}

TEST_P (ProcessBlock, NeverLocksAMutex)
{
    if (! rtcount::countsLocks())
        GTEST_SKIP() << "mutex locks are counted only in the build without sanitizers, whose "
                        "pthread_mutex_lock the test replaces; the sanitizers intercept it themselves";

    const auto sweep = sweepEverySetting (GetParam());
    EXPECT_EQ (sweep.blocks, 2 * 4 * 6 * 2 * 4);
    EXPECT_EQ (sweep.counts.locks, 0);
}

// With the window open the scope captures every block; the message thread paints the editor and runs
// its timers (scope, size badge, hover fades, the processor's latency report) between the blocks,
// and the mode, waveform and sync change under it.
TEST (ProcessBlockWithEditorOpen, NeverAllocatesFreesOrLocksAcrossModeChanges)
{
    UndulorProcessor processor;
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);
    PlayingHost host;
    processor.setPlayHead (&host);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    ASSERT_TRUE (processor.scopeActive.load()) << "the open editor switches capture on";
    editor->setSize (680, 460);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    juce::Random random (5);
    rtcount::Counts total;
    bool pitchLatencyReported = false;
    long paints = 0;
    const auto capturedBefore = processor.scopeFullWritePos.load();

    for (int block = 0; block < 240; ++block)
    {
        // A new mode every 30 blocks (through all four, twice over; each lasts longer than a period of
        // the processor's 20 Hz timer), with its own waveform and sync.
        if (block % 30 == 0)
        {
            const int change = block / 30;
            const int mode = change % undulor::numModes;
            setParam (processor, "target", (float) mode);
            setParam (processor, UndulorProcessor::paramId (mode, "Waveform"),
                      (float) (change % undulor::numWaveforms));
            setParam (processor, UndulorProcessor::paramId (mode, "Sync"), change / 4 == 0 ? 0.0f : 1.0f);
            setParam (processor, UndulorProcessor::paramId (mode, "Depth"), 100.0f);
        }

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (c, i, random.nextFloat() - 0.5f);
        host.ppq += 0.11;

        {
            rtcount::Region region;
            processor.processBlock (buffer, midi);
            const auto counts = region.counts();
            total.allocations += counts.allocations;
            total.frees += counts.frees;
            total.locks += counts.locks;
        }

        if (block % 6 == 0 && editor->createComponentSnapshot (editor->getLocalBounds()).isValid())
            ++paints;

        std::this_thread::sleep_for (std::chrono::milliseconds (2)); // lets the timers fall due
        velmor::test::dispatchPendingMessages();
        pitchLatencyReported = pitchLatencyReported || processor.getLatencySamples() > 0;
    }

    processor.editorBeingDeleted (editor.get());
    editor.reset();
    velmor::test::dispatchPendingMessages();
    processor.setPlayHead (nullptr);

    EXPECT_EQ (paints, 40);
    EXPECT_TRUE (pitchLatencyReported) << "the message thread's timers ran between the blocks";
    EXPECT_GT (processor.scopeFullWritePos.load(), capturedBefore + 200u * 512u) << "every block was captured";
    EXPECT_EQ (total.allocations, 0);
    EXPECT_EQ (total.frees, 0);
    if (rtcount::countsLocks())
    {
        EXPECT_EQ (total.locks, 0);
    }
}

// The host's bypass in every mode, block sizes from 1 to 4096, with capture on: entering (the fade),
// staying bypassed, leaving, and switching back in the middle of a fade, with a mode change while
// bypassed.
class ProcessBlockBypassed : public ::testing::TestWithParam<int> // channels
{
};

TEST_P (ProcessBlockBypassed, NeverAllocatesFreesOrLocksWhileTheHostSwitchesBypass)
{
    const int numChannels = GetParam();
    UndulorProcessor processor;
    if (numChannels == 1)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::mono());
        layout.outputBuses.add (juce::AudioChannelSet::mono());
        ASSERT_TRUE (processor.setBusesLayout (layout));
    }
    processor.prepareToPlay (48000.0, 4096);
    processor.startScopeCapture();

    PlayingHost host;
    processor.setPlayHead (&host);
    juce::AudioBuffer<float> storage (numChannels, 4096);
    juce::MidiBuffer midi;
    juce::Random random (7);
    rtcount::Counts total;
    long bypassedBlocks = 0;

    // Per step: bypassed or not, and the block length.
    struct Step
    {
        bool bypassed;
        int blockSize;
    };
    const Step steps[] = { { false, 441 }, { true, 64 }, { true, 4096 },  { true, 1 },    { false, 64 },
                           { true, 441 },  { false, 1 }, { false, 4096 }, { true, 4096 }, { false, 441 } };

    for (int mode = 0; mode < undulor::numModes; ++mode)
    {
        setParam (processor, "target", (float) mode);
        setParam (processor, UndulorProcessor::paramId (mode, "Depth"), 100.0f);

        for (size_t index = 0; index < std::size (steps); ++index)
        {
            const auto& step = steps[index];
            if (index == 3) // a mode change while bypassed
                setParam (processor, "target", (float) ((mode + 2) % undulor::numModes));

            juce::AudioBuffer<float> buffer (storage.getArrayOfWritePointers(), numChannels, step.blockSize);
            for (int c = 0; c < numChannels; ++c)
                for (int i = 0; i < step.blockSize; ++i)
                    buffer.setSample (c, i, random.nextFloat() - 0.5f);
            host.ppq += 0.37;

            rtcount::Region region;
            if (step.bypassed)
                processor.processBlockBypassed (buffer, midi);
            else
                processor.processBlock (buffer, midi);
            const auto counts = region.counts();
            total.allocations += counts.allocations;
            total.frees += counts.frees;
            total.locks += counts.locks;
            bypassedBlocks += step.bypassed ? 1 : 0;
        }
    }

    processor.setPlayHead (nullptr);
    EXPECT_EQ (bypassedBlocks, 4 * 5);
    EXPECT_EQ (total.allocations, 0);
    EXPECT_EQ (total.frees, 0);
    if (rtcount::countsLocks())
    {
        EXPECT_EQ (total.locks, 0);
    }
}

// A state restored after prepareToPlay and before the first block (the LV2 order): the first block,
// plain or bypassed, settles the engine at the restored settings on the audio thread, in every mode.
TEST (FirstBlockAfterARestore, SettlesWithoutAllocatingFreeingOrLocking)
{
    juce::AudioBuffer<float> storage (2, 512);
    juce::MidiBuffer midi;
    rtcount::Counts total;
    long settled = 0;

    for (int mode = 0; mode < undulor::numModes; ++mode)
    {
        for (const bool bypassed : { false, true })
        {
            juce::MemoryBlock state;
            {
                UndulorProcessor source;
                setParam (source, "target", (float) mode);
                setParam (source, UndulorProcessor::paramId (mode, "Depth"), 100.0f);
                setParam (source, "output", -6.0f);
                source.getStateInformation (state);
            }

            UndulorProcessor processor;
            processor.prepareToPlay (48000.0, 512);
            processor.setStateInformation (state.getData(), (int) state.getSize());
            storage.clear();

            rtcount::Region region;
            if (bypassed)
                processor.processBlockBypassed (storage, midi);
            else
                processor.processBlock (storage, midi);
            const auto counts = region.counts();
            total.allocations += counts.allocations;
            total.frees += counts.frees;
            total.locks += counts.locks;

            // The block did settle: the restored mode is there at once, no crossfade.
            settled += processor.getEngine().modeWeight (mode) == 1.0f ? 1 : 0;
        }
    }

    EXPECT_EQ (settled, 2 * undulor::numModes);
    EXPECT_EQ (total.allocations, 0);
    EXPECT_EQ (total.frees, 0);
    if (rtcount::countsLocks())
    {
        EXPECT_EQ (total.locks, 0);
    }
}

INSTANTIATE_TEST_SUITE_P (MonoAndStereo, ProcessBlockBypassed, ::testing::Values (1, 2),
                          [] (const auto& param) { return param.param == 1 ? "Mono" : "Stereo"; });

INSTANTIATE_TEST_SUITE_P (MonoAndStereo, ProcessBlock, ::testing::Values (1, 2),
                          [] (const auto& param) { return param.param == 1 ? "Mono" : "Stereo"; });
} // namespace
