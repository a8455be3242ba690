/*
 * Runs audio through a hosted plug-in block by block into an output file, and moves plug-in state
 * between an instance and a file. A render opens its source first, because the source's channel
 * count and sample rate decide the bus layout, the output format and the transport. The plug-in is
 * then set up in layers, later ones applied on top of earlier ones: channels, state, preset,
 * single settings. After that the output is opened, the play head attached and the plug-in
 * prepared. Failures found here are thrown as ToolError, and the output is committed only once the
 * last block is through.
 */
#include "host/Render.h"
#include "common/DemoSignal.h"
#include "host/AudioFiles.h"
#include "host/CommandLine.h"
#include "host/ParameterSettings.h"
#include "host/Presets.h"

namespace undulor::host
{
namespace
{
// Checked before the file is read into memory, so a huge file picked by mistake is refused without
// being loaded.
constexpr juce::int64 maxStateFileBytes = 64 * 1024 * 1024;
// Seconds of audio, not of elapsed time.
constexpr double longRenderSeconds = 30.0;

// The audio to render, from a file or the demo.
struct Source
{
    // Null means that the demo buffer is the source; read() goes by this pointer alone.
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::AudioBuffer<float> demo;
    double sampleRate = 0.0;
    int numChannels = 0;
    juce::int64 length = 0;

    // Fills only the first numSamples samples of the buffer; the caller clears it beforehand so
    // that the rest is silence. The range must lie within the source's length, since copyFrom does
    // not clip it.
    void read (juce::AudioBuffer<float>& buffer, juce::int64 position, int numSamples, const juce::File& file) const
    {
        if (reader == nullptr)
        {
            for (int channel = 0; channel < numChannels; ++channel)
                buffer.copyFrom (channel, 0, demo, channel, (int) position, numSamples);
        }
        else if (! reader->read (&buffer, 0, numSamples, position, true, true))
        {
            throw ToolError ("cannot read " + file.getFullPathName() + ": the audio data is damaged or cut short");
        }
    }
};

Source openSource (const RenderOptions& options, juce::String& description)
{
    Source source;

    if (options.input == juce::File())
    {
        source.demo = demo::makeSignal (options.sampleRate, options.demoChannels, options.demoSeconds);
        source.sampleRate = options.sampleRate;
        source.numChannels = source.demo.getNumChannels();
        source.length = source.demo.getNumSamples();
        description = "demo signal";
    }
    else
    {
        source.reader = openAudioFile (options.input);
        source.sampleRate = source.reader->sampleRate;
        source.numChannels = (int) source.reader->numChannels;
        source.length = source.reader->lengthInSamples;
        description = options.input.getFileName();

        // Refused here rather than left to selectChannels, so that the message can name the file
        // instead of the plug-in.
        if (source.numChannels > 2)
            throw ToolError ("cannot render " + options.input.getFullPathName() + ": it has " +
                             juce::String (source.numChannels) + " channels, and the plug-in takes mono or stereo");
    }

    // A length of 384000 samples at 48000 Hz adds ", 8.0 s".
    description << ", " << juce::String ((double) source.length / source.sampleRate, 1) << " s";
    return source;
}

// Takes the play head away from the instance and deactivates it however the render ends.
struct ProcessingScope
{
    juce::AudioPluginInstance& instance;

    ~ProcessingScope()
    {
        instance.releaseResources();
        instance.setPlayHead (nullptr);
    }
};
} // namespace

RenderReport render (HostedPlugin& plugin, const RenderOptions& options, const RenderProgress& progress)
{
    auto& instance = *plugin;
    RenderReport report;

    const auto source = openSource (options, report.inputDescription);
    report.numChannels = source.numChannels;
    report.sampleRate = source.sampleRate;
    report.numSamples = source.length;

    selectChannels (instance, source.numChannels);

    if (options.state != juce::File())
    {
        loadState (instance, options.state);
        exchangeParameterChanges (instance, false);
    }

    if (options.preset != juce::File())
        loadPreset (instance, options.preset);

    // A key given twice is applied twice and also appears twice in the report.
    for (const auto& setting : options.settings)
    {
        const auto applied = applySetting (instance, setting);
        report.appliedSettings.add (applied.parameter->getName (256) + " = " + applied.shownText +
                                    (applied.limited ? " (limited to its range)" : ""));
    }

    // Opened before processing, so that a place that cannot be written fails at once.
    AudioFileOutput output (options.output, source.sampleRate, source.numChannels, options.bitsPerSample);
    report.outputDescription = output.describe();

    SimulatedTransport transport (options.transport, source.sampleRate);
    instance.setPlayHead (&transport);
    instance.setNonRealtime (true);
    // Declared after the transport and so destroyed before it: the instance lets go of the play
    // head while the transport still exists, also when an exception ends the render.
    const ProcessingScope scope { instance };

    report.latencySamples = prepareAndSettle (instance, source.sampleRate, options.blockSize);

    // With compensation the input runs on, padded with silence, for the latency's length, and the
    // first latency's worth of output is dropped.
    const juce::int64 skip = options.compensateLatency ? report.latencySamples : 0;
    // With 1000 input samples, a latency of 100 and blocks of 512, total is 1100. The blocks start
    // at 0, 512 and 1024 and contribute 412, 512 and 76 samples to the output, 1000 again.
    const juce::int64 total = source.length + skip;

    juce::AudioBuffer<float> buffer (source.numChannels, options.blockSize);
    juce::MidiBuffer midi;

    for (juce::int64 position = 0; position < total;)
    {
        const int numSamples = (int) juce::jmin ((juce::int64) options.blockSize, total - position);
        // The last argument avoids reallocation: the buffer was created at full block size, so a
        // shorter last block reuses that memory.
        buffer.setSize (source.numChannels, numSamples, false, false, true);
        // The buffer still holds the previous block's output. Clearing it also supplies the
        // silence after the input's end.
        buffer.clear();

        // A block may straddle the end: in the example above the block at 512 reads 488 samples
        // and keeps 24 silent, and the one at 1024 reads nothing.
        if (position < source.length)
            source.read (buffer, position, (int) juce::jmin ((juce::int64) numSamples, source.length - position),
                         options.input);

        instance.processBlock (buffer, midi);
        // Drops events the plug-in may have put out, which would otherwise come back to it as
        // input with the next block.
        midi.clear();
        // Moved on only after the block, so that during processing the play head shows the
        // position of the block's first sample.
        transport.advance (numSamples);

        const auto firstKept = juce::jmax (position, skip);
        const auto end = position + numSamples;
        // Blocks that end within the latency are dropped whole: with a skip of 1000, the block
        // from 0 to 512 writes nothing.
        if (end > firstKept)
            output.write (buffer, (int) (firstKept - position), (int) (end - firstKept));

        position = end;

        // An empty progress function is allowed. The position has already moved on, so the last
        // call reports exactly 1.
        if (progress && (double) total >= longRenderSeconds * source.sampleRate)
            progress ((double) position / (double) total);
    }

    output.commit();
    return report;
}

void loadState (juce::AudioPluginInstance& instance, const juce::File& file)
{
    const auto path = file.getFullPathName();

    if (! file.existsAsFile())
        throw ToolError ("cannot read " + path + ": no such file");

    if (file.getSize() > maxStateFileBytes)
        throw ToolError (path + " is not a saved plug-in state (far too large)");

    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        throw ToolError ("cannot read " + path + ": permission denied or unreadable");

    if (! isHostStateBlob (data, instance))
        throw ToolError (path + " is not a saved plug-in state (undulor-host state save writes one)");

    // Reached only when all checks have passed. The size limit of 64 MiB also makes the size fit
    // into an int.
    instance.setStateInformation (data.getData(), (int) data.getSize());
}

size_t saveState (juce::AudioPluginInstance& instance, const juce::File& file)
{
    const auto path = file.getFullPathName();

    if (! file.getParentDirectory().isDirectory())
        throw ToolError ("cannot write " + path + ": the folder " + file.getParentDirectory().getFullPathName() +
                         " does not exist");

    const auto data = savedStateOf (instance);
    // The temporary file lies in the target's folder, which is why that folder must exist. The
    // target is replaced only after the data is completely written, so an earlier state file
    // survives a failed write.
    juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);

    if (! temporary.getFile().replaceWithData (data.getData(), data.getSize()) ||
        ! temporary.overwriteTargetFileWithTemporary())
        throw ToolError ("cannot write " + path);

    return data.getSize();
}

void selectChannels (juce::AudioPluginInstance& instance, int numChannels)
{
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    // A copy in which only the first input and output bus are changed; further buses, such as a
    // side chain, are requested as they stand.
    auto layout = instance.getBusesLayout();

    if (layout.inputBuses.isEmpty() || layout.outputBuses.isEmpty() || numChannels < 1 || numChannels > 2)
        throw ToolError (instance.getName() + " does not take " + juce::String (numChannels) + "-channel audio");

    layout.inputBuses.getReference (0) = set;
    layout.outputBuses.getReference (0) = set;

    if (! instance.setBusesLayout (layout))
        throw ToolError (instance.getName() + " does not take " + set.getDescription().toLowerCase() + " audio");
}
} // namespace undulor::host
