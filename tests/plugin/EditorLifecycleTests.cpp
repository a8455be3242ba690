#include "EditorTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using undulor::test::dispatchPendingMessages;

/** Plays noise through the processor on its own thread, as a host's audio thread would, and moves
    two parameters now and then as host automation does. */
class AudioThread
{
public:
    explicit AudioThread (UndulorProcessor& p) : processor (p)
    {
        processor.setRateAndBufferSizeDetails (48000.0, 256);
        processor.prepareToPlay (48000.0, 256);
        thread = std::thread ([this] { run(); });
    }

    ~AudioThread()
    {
        running.store (false);
        thread.join();
        processor.releaseResources();
    }

    std::atomic<long> blocks { 0 };

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        juce::Random random (7);
        auto* target = processor.apvts.getParameter ("target");
        auto* depth = processor.apvts.getParameter ("phaseDepth");

        while (running.load())
        {
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (channel, i, random.nextFloat() * 2.0f - 1.0f);

            processor.processBlock (buffer, midi);
            const auto count = blocks.fetch_add (1) + 1;

            if (count % 50 == 0)
            {
                target->setValueNotifyingHost (random.nextFloat());
                depth->setValueNotifyingHost (random.nextFloat());
            }

            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    }

    UndulorProcessor& processor;
    std::atomic<bool> running { true };
    std::thread thread;
};

TEST (EditorLifecycle, OpeningAndClosingAHundredTimesWhileAudioRunsLeavesCaptureOff)
{
    UndulorProcessor processor;
    const UndulorProcessor::ScopeBuffers* rings = nullptr;

    {
        AudioThread audio (processor);

        for (int i = 0; i < 100; ++i)
        {
            // Opened and closed as a host's wrapper does it.
            std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
            ASSERT_NE (dynamic_cast<UndulorEditor*> (editor.get()), nullptr);
            EXPECT_TRUE (processor.scopeActive.load());

            // The rings are made by the first window and kept for the processor's life.
            const auto* live = processor.liveScopeBuffers.load();
            ASSERT_NE (live, nullptr);
            if (rings == nullptr)
                rings = live;
            EXPECT_EQ (live, rings);

            editor->setSize (510 + 8 * i, 345 + 6 * i);
            dispatchPendingMessages(); // the automation's async updates, timers and repaints

            processor.editorBeingDeleted (editor.get());
            editor.reset();
            EXPECT_FALSE (processor.scopeActive.load()) << "after closing window " << i;
        }

        dispatchPendingMessages();
        EXPECT_GT (audio.blocks.load(), 0);
    }

    EXPECT_FALSE (processor.scopeActive.load());
    EXPECT_EQ (processor.getActiveEditor(), nullptr);
}
} // namespace
