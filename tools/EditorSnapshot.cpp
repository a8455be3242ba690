// Renders the plug-in window of a real processor into PNG files, in every mode at the scales 0.75,
// 1 and 2, after some audio has played through it, so that the editor can be looked at without a
// host or a display.
//
//   editor_snapshot [output folder] [seconds of audio]     (defaults: ./snapshots, 2)
//
// Writes editor-volume@0.75x.png, editor-volume@1x.png, editor-volume@2x.png and the same for
// phase, pitch and pan.

#include "plugin/PluginEditor.h"

#include <cmath>
#include <iostream>

namespace juce
{
// JUCE's Linux message dispatcher (the modal dispatch loop is compiled out of this build).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr float accentHue = 0.55f; // one colour for every picture, so that they compare

void dispatchPendingMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

// A plucked A minor chord, one pluck per beat at 120 BPM, slightly wider on the right: enough
// movement for every mode's scope.
void fillSignal (juce::AudioBuffer<float>& block, juce::int64 firstSample)
{
    constexpr double frequencies[] = { 220.0, 261.63, 329.63, 392.0 };

    for (int i = 0; i < block.getNumSamples(); ++i)
    {
        const double t = (double) (firstSample + i) / sampleRate;
        const double sinceBeat = std::fmod (t, 0.5);
        const double envelope = 0.15 + 0.55 * std::exp (-sinceBeat * 6.0);
        double left = 0.0, right = 0.0;

        for (size_t k = 0; k < std::size (frequencies); ++k)
        {
            const double phase = juce::MathConstants<double>::twoPi * frequencies[k] * t;
            left += std::sin (phase) / 4.0;
            right += std::sin (phase + 0.3 * (double) k) / 4.0;
        }

        block.setSample (0, i, (float) (envelope * left));

        if (block.getNumChannels() > 1)
            block.setSample (1, i, (float) (envelope * right));
    }
}

// Plays `seconds` of the signal at the pace of real time, turning the message loop between blocks
// as a host's message thread would, so that the scope's timer sees the audio arrive.
void play (UndulorProcessor& processor, double seconds)
{
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    const auto total = (juce::int64) (seconds * sampleRate);
    const auto start = juce::Time::getMillisecondCounterHiRes();

    for (juce::int64 position = 0; position < total; position += blockSize)
    {
        fillSignal (block, position);
        processor.processBlock (block, midi);
        midi.clear();

        const double audioMs = 1000.0 * (double) (position + blockSize) / sampleRate;

        do
        {
            dispatchPendingMessages();
            juce::Thread::sleep (1);
        } while (juce::Time::getMillisecondCounterHiRes() - start < audioMs);
    }
}

juce::Image paintEditor (int mode, float scale, double seconds)
{
    UndulorProcessor processor;
    processor.accentHue.store (accentHue);
    auto* target = processor.apvts.getParameter ("target");
    target->setValueNotifyingHost (target->convertTo0to1 ((float) mode));

    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    auto& window = dynamic_cast<UndulorEditor&> (*editor);
    window.setVisible (true);
    window.setSize (juce::roundToInt (680.0f * scale), juce::roundToInt (460.0f * scale));

    // The window as it rests some time after the resize: the size badge has faded out.
    for (int tick = 0; tick < 60 && window.getBadge().isVisible(); ++tick)
        window.getBadge().timerCallback();

    dispatchPendingMessages();
    play (processor, seconds);

    auto image = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);

    processor.editorBeingDeleted (editor.get());
    editor.reset();
    dispatchPendingMessages();
    processor.releaseResources();
    return image;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;

    if (! image.isValid() || ! stream.openedOk() || ! png.writeImageToStream (image, stream))
    {
        std::cerr << "Could not write " << file.getFullPathName() << "\n";
        return false;
    }

    std::cout << file.getFullPathName() << " (" << image.getWidth() << " x " << image.getHeight() << ")\n";
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceGui;

    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argc > 1 ? argv[1] : "snapshots");
    const double seconds = argc > 2 ? juce::jlimit (0.0, 60.0, juce::String (argv[2]).getDoubleValue()) : 2.0;

    if (! folder.createDirectory())
    {
        std::cerr << "Could not create " << folder.getFullPathName() << "\n";
        return 1;
    }

    const std::pair<float, const char*> scales[] = { { 0.75f, "0.75" }, { 1.0f, "1" }, { 2.0f, "2" } };
    bool ok = true;

    for (int mode = 0; mode < undulor::numModes; ++mode)
        for (const auto& [scale, name] : scales)
        {
            const auto file = folder.getChildFile ("editor-" + juce::String (undulor::modePrefixes[(size_t) mode]) +
                                                   "@" + name + "x.png");
            ok = writePng (paintEditor (mode, scale, seconds), file) && ok;
        }

    return ok ? 0 : 1;
}
