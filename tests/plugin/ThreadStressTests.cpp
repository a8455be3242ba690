// Every thread a host and a user bring, at once, for a few seconds: the audio thread plays blocks
// under a moving, starting and stopping play head; an automation thread moves random parameters
// and switches modes; a state thread saves and restores states; and the message thread opens the
// editor, paints it, runs its timers, changes scope windows and closes it again. Run it under
// ThreadSanitizer (the build-tsan configuration) to find the races.
#include "tests/plugin/AudioThreadSupport.h"
#include "tests/plugin/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <iostream>
#include <thread>
#include <vector>

namespace
{
using namespace undulor::test;
using Clock = std::chrono::steady_clock;

constexpr auto stressTime = std::chrono::milliseconds (3000);

/** A host transport that plays and stops now and then, changes tempo, and jumps back as a loop
    does. Read and moved on the audio thread only. */
class MovingPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setPpqPosition (ppq);
        info.setIsPlaying (playing);
        return info;
    }

    void advance (int numSamples, long block)
    {
        if (playing)
            ppq += (double) numSamples / 48000.0 * bpm / 60.0;

        if (block % 40 == 0)
            playing = ! playing;
        if (block % 97 == 0)
            ppq = std::max (0.0, ppq - 8.0);
        if (block % 64 == 0)
            bpm = std::array<double, 4> { 60.0, 128.0, 174.5, 300.0 }[(size_t) (block / 64) % 4];
    }

private:
    double bpm = 120.0;
    double ppq = 0.0;
    bool playing = true;
};

/** A whole state of ours: the blob holds an "Undulor" tree with every parameter and a hue. */
bool isWholeState (const juce::MemoryBlock& blob, int numParameters)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    return xml != nullptr && xml->hasTagName ("Undulor") && xml->hasAttribute ("accentHue") &&
           xml->getNumChildElements() == numParameters;
}

/** A state unlike anything the stress made: random values for every parameter (seeded), its own
    scope windows, and the hue 0.25. */
juce::MemoryBlock finalState (UndulorProcessor& reference)
{
    juce::MemoryBlock blob;
    juce::Random random (41);

    for (auto* parameter : reference.getParameters())
        parameter->setValueNotifyingHost (random.nextFloat());

    for (int mode = 0; mode < undulor::numModes; ++mode)
        reference.setScopeWindow (mode, 20.0f + 137.0f * (float) (mode + 1));

    reference.getStateInformation (blob);
    auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    xml->setAttribute ("accentHue", 0.25);
    juce::AudioProcessor::copyXmlToBinary (*xml, blob);
    return blob;
}

TEST (ThreadStress, AudioAutomationStateAndEditorAtOnceLoseNothing)
{
    UndulorProcessor processor;
    const auto parameters = processor.getParameters();
    const int numParameters = parameters.size();
    auto* target = processor.apvts.getParameter ("target");

    std::atomic<bool> outputFinite { true };
    std::atomic<bool> stopping { false };
    std::atomic<long> automationSteps { 0 }, saves { 0 }, restores { 0 }, editorRounds { 0 }, paints { 0 };
    std::atomic<bool> everySaveWhole { true };

    MovingPlayHead playHead;
    processor.setPlayHead (&playHead);

    AudioThread::Options audioOptions;
    audioOptions.blockSize = 256;
    audioOptions.pause = std::chrono::microseconds (100);
    audioOptions.afterBlock = [&] (const juce::AudioBuffer<float>& output, long count)
    {
        for (int channel = 0; channel < output.getNumChannels(); ++channel)
            for (int i = 0; i < output.getNumSamples(); ++i)
                if (! std::isfinite (output.getSample (channel, i)))
                    outputFinite.store (false);

        playHead.advance (output.getNumSamples(), count);
    };

    UndulorProcessor reference;
    const auto expected = finalState (reference);
    const auto start = Clock::now();

    {
        AudioThread audio (processor, noiseInput (11), audioOptions);

        std::thread automation (
            [&]
            {
                juce::Random random (21);

                while (! stopping.load())
                {
                    const auto step = automationSteps.fetch_add (1);

                    if (step % 8 == 0)
                        target->setValueNotifyingHost (
                            target->convertTo0to1 ((float) random.nextInt (undulor::numModes)));

                    auto* parameter = parameters[random.nextInt (numParameters)];
                    parameter->beginChangeGesture();
                    parameter->setValueNotifyingHost (random.nextFloat());
                    parameter->endChangeGesture();

                    std::this_thread::sleep_for (std::chrono::microseconds (50));
                }
            });

        std::thread state (
            [&]
            {
                juce::Random random (31);
                std::vector<juce::MemoryBlock> made;

                while (! stopping.load())
                {
                    juce::MemoryBlock blob;
                    processor.getStateInformation (blob);
                    saves.fetch_add (1);

                    if (! isWholeState (blob, numParameters))
                        everySaveWhole.store (false);

                    if (made.size() < 8)
                        made.push_back (blob);
                    else
                        made[(size_t) random.nextInt ((int) made.size())] = blob;

                    if (random.nextBool())
                    {
                        const auto& chosen = made[(size_t) random.nextInt ((int) made.size())];
                        processor.setStateInformation (chosen.getData(), (int) chosen.getSize());
                        restores.fetch_add (1);
                    }

                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
                }
            });

        // The message thread: this test's own.
        juce::Random random (51);

        while (Clock::now() - start < stressTime)
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
            if (editor == nullptr)
            {
                ADD_FAILURE() << "no editor";
                break;
            }

            const float scale = 0.75f + 1.25f * random.nextFloat();
            editor->setSize (juce::roundToInt (680.0f * scale), juce::roundToInt (460.0f * scale));

            // Every fourth window is painted whole: such a paint at up to twice the size takes more
            // than a second under ThreadSanitizer, and more windows opened and closed find more.
            if (editorRounds.load() % 4 == 0 && editor->createComponentSnapshot (editor->getLocalBounds()).isValid())
                paints.fetch_add (1);

            for (int frame = 0; frame < 3; ++frame)
            {
                const int mode = random.nextInt (undulor::numModes);
                processor.setScopeWindow (mode, 10.0f + 12000.0f * random.nextFloat());

                std::this_thread::sleep_for (std::chrono::milliseconds (5));
                dispatchPendingMessages(); // timers, repaints and the attachments' async updates
            }

            processor.editorBeingDeleted (editor.get());
            editor.reset();
            dispatchPendingMessages();
            editorRounds.fetch_add (1);
        }

        stopping.store (true);
        automation.join();
        state.join();

        // A last restore, from a host thread while the audio plays on, of a state unlike any the
        // stress made.
        std::thread ([&] { processor.setStateInformation (expected.getData(), (int) expected.getSize()); }).join();

        const auto restoredAt = audio.blocks.load();
        const auto waitUntil = Clock::now() + std::chrono::seconds (10);
        while (audio.blocks.load() < restoredAt + 20 && Clock::now() < waitUntil)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        audio.stop();
        EXPECT_GE (audio.blocks.load(), restoredAt + 20) << "the audio thread kept playing";
    }

    processor.setPlayHead (nullptr);
    dispatchPendingMessages();
    std::cout << "[ stress   ] " << std::chrono::duration<double> (Clock::now() - start).count()
              << " s: " << automationSteps.load() << " automation steps, " << saves.load() << " saves, "
              << restores.load() << " restores, " << editorRounds.load() << " editors, " << paints.load() << " paints"
              << std::endl;

    EXPECT_TRUE (outputFinite.load()) << "a non-finite output sample";
    EXPECT_GT (automationSteps.load(), 0);
    EXPECT_GT (saves.load(), 0);
    EXPECT_GT (restores.load(), 0);
    EXPECT_GT (editorRounds.load(), 0);
    EXPECT_EQ (paints.load(), (editorRounds.load() + 3) / 4);
    EXPECT_TRUE (everySaveWhole.load()) << "a save lost part of the state";
    EXPECT_FALSE (processor.scopeActive.load()) << "every editor closed";
    EXPECT_GT (processor.scopeFullWritePos.load(), 0u) << "the audio thread captured for the open editors";

    // The last restore applied completely: every parameter, the hue and the scope windows, and
    // saving again gives the same bytes.

    for (int i = 0; i < numParameters; ++i)
        EXPECT_EQ (parameters[i]->getValue(), reference.getParameters()[i]->getValue()) << parameters[i]->getName (100);

    EXPECT_EQ (processor.accentHue.load(), 0.25f);
    for (int mode = 0; mode < undulor::numModes; ++mode)
    {
        EXPECT_EQ (processor.scopeMs[(size_t) mode].load(), reference.scopeMs[(size_t) mode].load()) << mode;
        EXPECT_EQ ((double) processor.apvts.state.getProperty (UndulorProcessor::scopeMsPropertyId (mode)),
                   (double) reference.scopeMs[(size_t) mode].load())
            << mode;
    }

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    EXPECT_EQ (saved, expected);
}
} // namespace
