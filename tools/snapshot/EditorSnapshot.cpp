#include "snapshot/EditorSnapshot.h"
#include "common/DemoSignal.h"

namespace juce
{
// JUCE's Linux message dispatcher (a modal dispatch loop is compiled out of this build).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace undulor::snapshot
{
namespace
{
void dispatchPendingMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

// Plays the demo through the processor at the pace of real time, turning the message loop between
// blocks as a host's message thread would.
void playDemo (juce::AudioProcessor& processor, const Options& options)
{
    const int channels = juce::jmax (1, processor.getTotalNumOutputChannels());
    // The piece is made a second longer than what is played, so that the picture is taken while the
    // music still plays rather than after its fade-out (silence would show as flat traces).
    const auto demo = demo::makeSignal (options.sampleRate, channels, options.seconds + 1.0);
    const int played = juce::jmin (demo.getNumSamples(), juce::roundToInt (options.seconds * options.sampleRate));
    juce::AudioBuffer<float> block (channels, options.blockSize);
    juce::MidiBuffer midi;

    const auto start = juce::Time::getMillisecondCounterHiRes();

    for (int position = 0; position < played; position += options.blockSize)
    {
        const int numSamples = juce::jmin (options.blockSize, played - position);
        block.setSize (channels, numSamples, false, false, true);

        for (int channel = 0; channel < channels; ++channel)
            block.copyFrom (channel, 0, demo, juce::jmin (channel, demo.getNumChannels() - 1), position, numSamples);

        processor.processBlock (block, midi);
        midi.clear();

        const double audioMs = 1000.0 * (position + numSamples) / options.sampleRate;
        do
        {
            dispatchPendingMessages();
            juce::Thread::sleep (1);
        } while (juce::Time::getMillisecondCounterHiRes() - start < audioMs);
    }
}
} // namespace

bool withEditorAfterDemo (juce::AudioProcessor& processor, const Options& options,
                          const std::function<void (juce::Component& editor)>& use)
{
    processor.setRateAndBufferSizeDetails (options.sampleRate, options.blockSize);
    processor.prepareToPlay (options.sampleRate, options.blockSize);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());

    if (editor == nullptr)
    {
        processor.releaseResources();
        return false;
    }

    // Opened as a host opens it, minus the native window that cannot be painted into an image.
    editor->setVisible (true);
    const auto initial = editor->getBounds();
    dispatchPendingMessages();

    // Resized before the music plays, as a user sizes the window and then listens: whatever the
    // editor shows while it is being resized (Undulor's size badge, for about 1.3 s) has gone by
    // the time the picture is taken.
    editor->setSize (juce::roundToInt ((float) initial.getWidth() * options.scale),
                     juce::roundToInt ((float) initial.getHeight() * options.scale));
    dispatchPendingMessages();

    playDemo (processor, options);
    dispatchPendingMessages();

    use (*editor);

    // Closed as a host's wrapper closes it.
    processor.editorBeingDeleted (editor.get());
    editor.reset();
    processor.releaseResources();
    return true;
}

juce::Image paintEditor (juce::AudioProcessor& processor, const Options& options)
{
    juce::Image image;
    withEditorAfterDemo (processor, options,
                         [&image] (juce::Component& editor)
                         { image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f); });
    return image;
}

juce::Rectangle<int> areaOf (juce::Component& editor, juce::Component& child, float margin)
{
    const auto area = editor.getLocalArea (&child, child.getLocalBounds().toFloat().expanded (margin));
    return area.getSmallestIntegerContainer().getIntersection (editor.getLocalBounds());
}

bool writePng (const juce::Image& image, const juce::File& destination)
{
    juce::TemporaryFile temporary (destination, juce::TemporaryFile::useHiddenFile);

    {
        auto stream = temporary.getFile().createOutputStream();
        juce::PNGImageFormat png;

        if (stream == nullptr || stream->failedToOpen() || ! png.writeImageToStream (image, *stream))
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}
} // namespace undulor::snapshot
