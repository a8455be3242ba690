// The scope's two threads for real: the audio thread captures block after block while the message
// thread creates scope views, paints them in every mode and window, and destroys them. Run it under
// ThreadSanitizer (the build-tsan configuration) to prove the hand-over.
#include "tests/plugin/AudioThreadSupport.h"
#include "tests/plugin/ScopeTestSupport.h"

#include <chrono>
#include <thread>

namespace
{
using namespace undulor::test;
using velmor::test::dispatchPendingMessages;

TEST (ScopeThreads, ViewsComeGoAndPaintWhileTheAudioThreadCaptures)
{
    UndulorProcessor processor;
    auto* target = processor.apvts.getParameter ("target");
    const float windows[] = { 20.0f, 50.0f, 2000.0f, 10000.0f };
    int tracesSeen = 0;

    {
        // The inner block ends this object's life before the checks at the end of the test, and
        // each view lives for one round inside it, so views come and go while capture runs.
        AudioThread audio (processor, chordInput(), { 256, std::chrono::microseconds (100), {} });

        // With four modes, the window moves on after a full pass over the modes: round 7 is mode 3
        // with the 50 ms window. The 48 rounds take each pairing three times.
        for (int round = 0; round < 48; ++round)
        {
            const int mode = round % undulor::numModes;
            // The cap matters where a mode's longest window is shorter than the listed one: pitch
            // stops at 2000 ms, so its 10000 ms rounds run at 2000.
            const float ms = std::min (windows[(size_t) (round / undulor::numModes) % 4],
                                       UndulorProcessor::maxScopeMs[(size_t) mode]);
            target->setValueNotifyingHost (target->convertTo0to1 ((float) mode));
            processor.scopeMs[(size_t) mode].store (ms);

            ScopeView view (processor);
            view.setSize (640, 193);

            for (int paint = 0; paint < 4; ++paint)
            {
                const float scale = paint % 2 == 0 ? 1.0f : 2.0f;
                juce::Image image (juce::Image::ARGB, juce::roundToInt (640 * scale), juce::roundToInt (193 * scale),
                                   true);
                {
                    juce::Graphics g (image);
                    g.fillAll (backdrop);
                    g.addTransform (juce::AffineTransform::scale (scale));
                    view.paint (g);
                }

                // The rightmost 40 units stay out of the count in volume and pitch mode; at scale
                // 2 that leaves 1200 of 1280 pixels.
                const int plotWidth = juce::roundToInt (
                    (mode == undulor::volumeMode || mode == undulor::pitchMode ? 600.0f : 640.0f) * scale);
                if (countBright (image,
                                 { 0, juce::roundToInt (27 * scale), plotWidth, juce::roundToInt (160 * scale) }) > 0)
                    ++tracesSeen;

                // The test's own thread plays the message thread and runs no loop, so queued
                // messages are handled here. The sleep gives the audio thread time between paints.
                dispatchPendingMessages();
                std::this_thread::sleep_for (std::chrono::milliseconds (3));
            }
        }

        EXPECT_GT (audio.blocks.load(), 0);
    }

    EXPECT_FALSE (processor.scopeActive.load());
    EXPECT_GT (processor.scopeFullWritePos.load(), 0u) << "the audio thread captured";
    EXPECT_GT (tracesSeen, 0) << "the views drew what it captured";
}
} // namespace
