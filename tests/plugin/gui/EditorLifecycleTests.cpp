#include "tests/plugin/AudioThreadSupport.h"
#include "tests/plugin/EditorTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using undulor::test::AudioThread;
using undulor::test::dispatchPendingMessages;

/** Host automation on the audio thread: every 50 blocks the mode and the Phase depth jump to random
    values. */
AudioThread::Options automatingTwoParameters (UndulorProcessor& processor)
{
    AudioThread::Options options;
    options.afterBlock =
        [random = juce::Random (7), target = processor.apvts.getParameter ("target"),
         depth = processor.apvts.getParameter ("phaseDepth")] (const juce::AudioBuffer<float>&, long count) mutable
    {
        if (count % 50 == 0)
        {
            target->setValueNotifyingHost (random.nextFloat());
            depth->setValueNotifyingHost (random.nextFloat());
        }
    };
    return options;
}

TEST (EditorLifecycle, OpeningAndClosingAHundredTimesWhileAudioRunsLeavesCaptureOff)
{
    UndulorProcessor processor;
    const UndulorProcessor::ScopeBuffers* rings = nullptr;

    {
        AudioThread audio (processor, undulor::test::noiseInput (7), automatingTwoParameters (processor));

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
