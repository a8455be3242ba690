#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace undulor::host
{
/** Opens an audio file for reading (WAV, AIFF, FLAC, Ogg Vorbis). Fails with a ToolError naming the
    file and the problem. */
std::unique_ptr<juce::AudioFormatReader> openAudioFile (const juce::File& file);

/** An audio file being written. It is written beside its destination under a temporary name and
    moved into place by `commit()`; without a commit (an error on the way) nothing is left behind,
    and an existing file of that name stays as it was. */
class AudioFileOutput
{
public:
    /** The format follows the name's extension: .wav (16, 24 or 32 bits, 32 being floating point),
        .flac (16 or 24 bits) or .ogg (Vorbis at 192 kbps; the bit depth does not apply). Fails with a
        ToolError for another extension, an unsupported depth or a place that cannot be written. */
    AudioFileOutput (const juce::File& destination, double sampleRate, int numChannels, int bitsPerSample);
    ~AudioFileOutput();

    void write (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples);

    /** Finishes the file and moves it into place. */
    void commit();

    juce::String describe() const; // "24-bit WAV"

private:
    juce::File destination;
    juce::TemporaryFile temporary;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::String formatName;
    int bits;
};

/** The file types `AudioFileOutput` writes, for messages: ".wav, .flac, .ogg". */
juce::String writableExtensions();
} // namespace undulor::host
