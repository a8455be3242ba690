/*
 * Opens audio files for reading and writes new ones so that an unfinished file never takes the
 * destination's name. Problems are reported as a ToolError carrying the path and the reason. An
 * output is built first, which checks the request and opens a temporary file, then takes any
 * number of write() calls, and commit() ends it by closing the writer and moving the file into
 * place. If the object goes away without a commit, the temporary file is deleted and the
 * destination is untouched.
 */
#include "host/AudioFiles.h"
#include "host/CommandLine.h"

namespace undulor::host
{
namespace
{
constexpr int oggQualityIndex = 6; // 192 kbps in JUCE's list

// Ignores case, so ".WAV" works too. Returns null for any other extension, and for FLAC or Ogg
// Vorbis when JUCE is built without them; the caller turns that into an error.
std::unique_ptr<juce::AudioFormat> formatForExtension (const juce::String& extension)
{
    if (extension.equalsIgnoreCase (".wav"))
        return std::make_unique<juce::WavAudioFormat>();

#if JUCE_USE_FLAC
    if (extension.equalsIgnoreCase (".flac"))
        return std::make_unique<juce::FlacAudioFormat>();
#endif

#if JUCE_USE_OGGVORBIS
    if (extension.equalsIgnoreCase (".ogg"))
        return std::make_unique<juce::OggVorbisAudioFormat>();
#endif

    return nullptr;
}
} // namespace

// The specific checks come first because a null reader does not say why it failed: a missing file
// would otherwise be reported as an unknown format.
std::unique_ptr<juce::AudioFormatReader> openAudioFile (const juce::File& file)
{
    const auto path = file.getFullPathName();

    if (! file.exists())
        throw ToolError ("cannot read " + path + ": no such file");

    if (file.isDirectory())
        throw ToolError ("cannot read " + path + ": it is a folder");

    if (! file.hasReadAccess())
        throw ToolError ("cannot read " + path + ": permission denied");

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
        throw ToolError ("cannot read " + path + ": not a WAV, AIFF, FLAC or Ogg Vorbis file");

    // A header can parse and still describe nothing playable. A length of zero passes, so callers
    // must cope with an empty file.
    if (reader->numChannels == 0 || reader->sampleRate <= 0.0 || reader->lengthInSamples < 0)
        throw ToolError ("cannot read " + path + ": the file declares no usable audio");

    return reader;
}

// Checks the name, depth and folder before creating anything on disk. If a later step throws, the
// local stream is closed first and the `temporary` member then deletes its file, though this
// class's own destructor does not run.
AudioFileOutput::AudioFileOutput (const juce::File& file, double sampleRate, int numChannels, int bitsPerSample)
    : destination (file), temporary (file, juce::TemporaryFile::useHiddenFile), bits (bitsPerSample)
{
    const auto path = destination.getFullPathName();
    auto format = formatForExtension (destination.getFileExtension());

    if (format == nullptr)
        throw ToolError ("cannot write " + path + ": the name must end in " + writableExtensions());

    // For Ogg the requested depth is replaced rather than checked, so any value is accepted with
    // that extension.
    const bool isOgg = destination.hasFileExtension (".ogg");
    if (isOgg)
        bits = 16;
    else if (! format->getPossibleBitDepths().contains (bits))
    {
        juce::StringArray depths;
        // Only depths from 16 up are listed: asking for a 32-bit .flac reports that it takes "16,
        // 24 bits, not 32".
        for (auto depth : format->getPossibleBitDepths())
            if (depth >= 16)
                depths.add (juce::String (depth));

        throw ToolError ("cannot write " + path + ": " + format->getFormatName() + " takes " +
                         depths.joinIntoString (", ") + " bits, not " + juce::String (bitsPerSample));
    }

    if (! destination.getParentDirectory().isDirectory())
        throw ToolError ("cannot write " + path + ": the folder " + destination.getParentDirectory().getFullPathName() +
                         " does not exist");

    if (destination.isDirectory())
        throw ToolError ("cannot write " + path + ": it is a folder");

    auto stream = temporary.getFile().createOutputStream();

    if (stream == nullptr || stream->failedToOpen())
        throw ToolError ("cannot write " + path + ": " +
                         (stream != nullptr ? stream->getStatus().getErrorMessage() : juce::String ("no access")));

    std::unique_ptr<juce::OutputStream> output (std::move (stream));
    // The writer takes over the stream only on success. On failure `output` still owns it and
    // closes it as the exception leaves.
    writer.reset (format->createWriterFor (output.get(), sampleRate, (unsigned int) numChannels, bits, {},
                                           isOgg ? oggQualityIndex : 0));

    if (writer == nullptr)
        throw ToolError ("cannot write " + path + ": " + format->getFormatName() + " does not take " +
                         juce::String (numChannels) + " channels at " + juce::String (sampleRate) + " Hz");

    output.release(); // the writer owns the stream now
    // Keeps the first word of JUCE's name: "WAV file" becomes "WAV".
    formatName = format->getFormatName().upToFirstOccurrenceOf (" ", false, false);
}

// The writer must close its stream before `temporary` deletes the file, since some platforms
// refuse to delete an open one. After commit() the writer is already null and this does nothing.
AudioFileOutput::~AudioFileOutput()
{
    writer.reset();
}

// A count of zero or less writes nothing and is no error. Must not be used after commit(), which
// gives up the writer.
void AudioFileOutput::write (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    if (numSamples > 0 && ! writer->writeFromAudioSampleBuffer (buffer, startSample, numSamples))
        throw ToolError ("cannot write " + destination.getFullPathName() + ": the disk refused the data");
}

void AudioFileOutput::commit()
{
    // Destroying the writer completes the header and closes the file, so it has to happen before
    // the move.
    writer.reset();

    if (! temporary.overwriteTargetFileWithTemporary())
        throw ToolError ("cannot write " + destination.getFullPathName() +
                         ": the finished file could not be moved "
                         "into place");
}

juce::String AudioFileOutput::describe() const
{
    if (formatName == "Ogg-Vorbis")
        return "Ogg Vorbis";

    // 32 gives "32-bit float WAV", 24 gives "24-bit WAV".
    return juce::String (bits) + "-bit " + (bits == 32 ? "float " : "") + formatName;
}

juce::String writableExtensions()
{
#if JUCE_USE_FLAC && JUCE_USE_OGGVORBIS
    return ".wav, .flac or .ogg";
#else
    return ".wav";
#endif
}
} // namespace undulor::host
