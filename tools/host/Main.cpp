// undulor-host: loads the built Undulor.vst3 or Undulor.lv2 through JUCE's VST3 or LV2 hosting, as a
// host does, and renders audio through it, shows what a host sees, and saves and loads its state.

#include "common/DemoSignal.h"
#include "host/AudioFiles.h"
#include "host/CommandLine.h"
#include "host/HostedPlugin.h"
#include "host/Info.h"
#include "host/ParameterSettings.h"
#include "host/PresetCommand.h"
#include "host/Render.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <unistd.h>

using namespace undulor::host;

namespace
{
// Printed as it stands by the help command. The defaults and option names are written out by hand,
// so a change to a take call below needs the same change here.
constexpr const char* usage = R"(undulor-host: runs the Undulor VST3 or LV2 bundle the way a host does.

  undulor-host info   [--plugin BUNDLE] [--sample-rate HZ] [SETTING...]
  undulor-host render [--input FILE] --output FILE [SETTING...] [options]
  undulor-host demo   --output FILE [--seconds S] [--sample-rate HZ] [--mono] [--bits N]
  undulor-host snapshot --output FILE.png [--scale S] [--mode MODE] [--seconds S]
  undulor-host state save FILE [--plugin BUNDLE] [--state FILE] [SETTING...]
  undulor-host state load FILE [--plugin BUNDLE]
  undulor-host presets [--presets FOLDER]
  undulor-host presets show NAME|FILE [--plugin BUNDLE] [--normalised]
  undulor-host presets save FILE.vstpreset [--plugin BUNDLE] [--preset NAME|FILE] [SETTING...]

A SETTING is parameter=value, the parameter by ID or name and the value as the plug-in shows it:
  target=Pitch  pitchDepth=80  volumeDivision=1/16  output=-3  "Pan Rate=0.25 Hz"

render options:
  --input FILE           WAV, AIFF, FLAC or Ogg Vorbis; without it, the built-in demo signal
  --output FILE          .wav, .flac or .ogg
  --plugin BUNDLE        the .vst3 or .lv2 bundle, or an LV2 plug-in's URI (default ~/.vst3/Undulor.vst3)
  --bpm N                tempo of the simulated transport (default 120)
  --stopped              the transport stands still (default: playing from the start)
  --start-beat N         song position of the first sample in quarter notes (default 0)
  --sample-rate HZ       of the demo signal (default 48000); a file plays at its own rate
  --seconds S            length of the demo signal (default 8)
  --mono                 a mono demo signal
  --block-size N         samples per processing call (default 512)
  --bits N               16, 24 or 32 (floating point) (default 24)
  --state FILE           load a saved state before the settings
  --preset NAME|FILE     load a .vstpreset (by name from the preset folders, or a path) before
                         the settings
  --presets FOLDER       look for presets in FOLDER first
  --compensate-latency   drop the reported latency so that the output lines up with the input
  --quiet                print nothing but errors
)";

// A relative path is resolved against the folder the user is in; an absolute one comes back as it
// is.
juce::File fileArgument (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

// --plugin: a bundle's path (.vst3 or .lv2), or an LV2 plug-in's URI; the installed VST3 by default.
HostedPlugin loadPlugin (const std::optional<juce::String>& plugin, double sampleRate, int blockSize)
{
    if (! plugin.has_value())
        return loadBundle (defaultBundle(), sampleRate, blockSize);

    // Tested before the text is made into a file, as a URI would otherwise become a path below the
    // current folder.
    if (isPluginUri (*plugin))
        return loadLv2Uri (*plugin, sampleRate, blockSize);

    return loadBundle (fileArgument (*plugin), sampleRate, blockSize);
}

// Compared as text, so "24bit" or "024" is refused instead of being read as 24 by getIntValue.
int takeBits (Arguments& args)
{
    const auto bits = args.take ("--bits").value_or ("24");

    if (bits != "16" && bits != "24" && bits != "32")
        throw UsageError ("--bits takes 16, 24 or 32, not '" + bits + "'");

    return bits.getIntValue();
}

juce::File takeOutput (Arguments& args)
{
    const auto output = args.take ("--output");

    if (! output.has_value() || output->isEmpty())
        throw UsageError ("--output FILE is missing");

    return fileArgument (*output);
}

// As in the other commands that load a plug-in here, the options are taken first, what is left is
// read as settings, and only then is the plug-in loaded, so a bad option is reported without the
// wait.
int runInfo (Arguments& args)
{
    const double sampleRate = args.takeNumberWithin ("--sample-rate", 8000.0, 384000.0).value_or (48000.0);
    const auto bundle = args.take ("--plugin");
    const auto settings = args.takePositional();
    auto plugin = loadPlugin (bundle, sampleRate, 512);

    // Applied in the order given, so of two settings for one parameter the later one stands. They
    // come before describePlugin so that its latency reflects them.
    for (const auto& setting : settings)
        applySetting (*plugin, setting);

    std::cout << describePlugin (plugin, sampleRate, 512) << std::flush;
    return 0;
}

// Progress of a long render: one line rewritten in place on a terminal, else a line per tenth.
RenderProgress progressPrinter (bool quiet)
{
    // Asks about stderr, where the progress goes; the report at the end goes to stdout, so
    // redirecting one leaves the other alone.
    const bool toTerminal = isatty (fileno (stderr)) != 0;
    // Held through a shared pointer because the lambda captures by value and is not mutable: the
    // count can still change, and copies of the callback share it. It starts at 0, so 0% is not
    // printed.
    auto lastTenth = std::make_shared<int> (0);

    return [=] (double fraction)
    {
        // Truncates to tenths, so 0.37 gives 3 and prints 30%, and further calls up to 0.39 print
        // nothing. Only 1.0 gives 10, which ends the rewritten line with a newline.
        const int tenth = (int) (fraction * 10.0);
        if (quiet || tenth == *lastTenth)
            return;

        *lastTenth = tenth;
        if (toTerminal)
            std::cerr << "\rrendering " << tenth * 10 << "%" << (tenth == 10 ? "\n" : "") << std::flush;
        else
            std::cerr << "rendering " << tenth * 10 << "%\n" << std::flush;
    };
}

// Names what shaped the sound, in the order state, preset, settings, for example: the state in
// a.state, then the preset "Wide", then pitchDepth=80. With none of them the text is "defaults".
// An empty File means that the option was not given.
juce::String describeSettings (const juce::StringArray& applied, const juce::File& state, const juce::File& preset)
{
    const auto settings = applied.joinIntoString (", ");
    juce::StringArray loaded;

    if (state != juce::File())
        loaded.add ("the state in " + state.getFileName());
    if (preset != juce::File())
        loaded.add ("the preset " + preset.getFileNameWithoutExtension().quoted());

    if (loaded.isEmpty())
        return settings.isEmpty() ? juce::String ("defaults") : settings;

    return loaded.joinIntoString (", then ") + (settings.isEmpty() ? juce::String() : ", then " + settings);
}

// Fills a RenderOptions from the arguments, loads the plug-in, renders and prints a report.
// Nothing is loaded or rendered until the whole command line has been read.
int runRender (Arguments& args)
{
    RenderOptions options;
    const auto input = args.take ("--input");
    options.input = input.has_value() ? fileArgument (*input) : juce::File();
    options.output = takeOutput (args);
    options.demoSeconds = args.takeNumberWithin ("--seconds", 0.1, 3600.0).value_or (undulor::demo::defaultSeconds);
    options.demoChannels = args.takeFlag ("--mono") ? 1 : 2;

    // Without --input the && stops before take, so the option is still there for the line below.
    // With --input it has to be absent, and options.sampleRate then falls to 48000, the rate the
    // plug-in is loaded at.
    if (input.has_value() && args.take ("--sample-rate").has_value())
        throw UsageError ("--sample-rate applies to the demo signal; a file plays at its own rate");

    options.sampleRate = args.takeNumberWithin ("--sample-rate", 8000.0, 384000.0).value_or (48000.0);
    options.blockSize = args.takeWholeNumberWithin ("--block-size", 1, 8192).value_or (512);
    options.bitsPerSample = takeBits (args);
    options.transport.bpm = args.takeNumberWithin ("--bpm", 1.0, 999.0).value_or (undulor::demo::tempoBpm);
    options.transport.playing = ! args.takeFlag ("--stopped");
    options.transport.startBeat = args.takeNumberWithin ("--start-beat", 0.0, 1.0e9).value_or (0.0);
    options.compensateLatency = args.takeFlag ("--compensate-latency");
    const auto state = args.take ("--state");
    // An empty File stands for "not given", here as for the input and the preset, and
    // describeSettings tests for it.
    options.state = state.has_value() ? fileArgument (*state) : juce::File();
    options.preset = takePreset (args);
    const bool quiet = args.takeFlag ("--quiet");
    const auto bundle = args.take ("--plugin");
    // Taken last, once the named options and their values are out of the way.
    options.settings = args.takePositional();

    auto plugin = loadPlugin (bundle, options.sampleRate, options.blockSize);

    // The report carries what only the render knows, such as the rate and channel count used and
    // the latency, so the lines below read those from it and not from the options.
    const auto report = render (plugin, options, progressPrinter (quiet));

    if (! quiet)
    {
        const auto& transport = options.transport;
        std::cout << plugin.description.name << " " << plugin.description.version << " by "
                  << plugin.description.manufacturerName << " (" << describeLocation (plugin) << ")\n"
                  << "  input      " << report.inputDescription << ", " << (report.numChannels == 1 ? "mono" : "stereo")
                  << ", " << report.sampleRate << " Hz\n"
                  << "  settings   " << describeSettings (report.appliedSettings, options.state, options.preset) << "\n"
                  << "  transport  " << transport.bpm << " BPM, "
                  << (transport.playing ? "playing from beat " : "stopped at beat ") << transport.startBeat << "\n"
                  << "  latency    " << report.latencySamples << " samples ("
                  << juce::String (1000.0 * report.latencySamples / report.sampleRate, 1) << " ms)"
                  << (options.compensateLatency && report.latencySamples > 0 ? ", compensated" : "") << "\n"
                  << "  output     " << options.output.getFullPathName() << " (" << report.outputDescription << ", "
                  << report.numSamples << " samples)\n"
                  << std::flush;
    }

    return 0;
}

// Writes the demo signal to a file without loading a plug-in, which gives the same material that
// render uses when it has no --input.
int runDemo (Arguments& args)
{
    const auto output = takeOutput (args);
    const double seconds = args.takeNumberWithin ("--seconds", 0.1, 3600.0).value_or (undulor::demo::defaultSeconds);
    const double sampleRate = args.takeNumberWithin ("--sample-rate", 8000.0, 384000.0).value_or (48000.0);
    const int channels = args.takeFlag ("--mono") ? 1 : 2;
    const int bits = takeBits (args);
    // Checked before the output is opened, so a mistaken setting leaves no file behind.
    if (! args.takePositional().isEmpty())
        throw UsageError ("demo takes no settings");

    const auto signal = undulor::demo::makeSignal (sampleRate, channels, seconds);
    AudioFileOutput file (output, sampleRate, channels, bits);
    file.write (signal, 0, signal.getNumSamples());
    file.commit();

    std::cout << "demo signal: " << output.getFullPathName() << " (" << file.describe() << ", "
              << signal.getNumSamples() << " samples, " << sampleRate << " Hz)\n";
    return 0;
}

// Both actions share one command line: the action, the file, then settings that only save accepts.
// "save a.state target=Pitch" has 3 positional arguments, the last of which is the one setting.
int runState (Arguments& args)
{
    const auto state = args.take ("--state");
    const auto bundle = args.take ("--plugin");
    const auto positional = args.takePositional();

    // The count is tested first, as the code below reads entries 0 and 1 and subtracts 2 from the
    // size.
    if (positional.size() < 2 || (positional[0] != "save" && positional[0] != "load"))
        throw UsageError ("state takes save FILE or load FILE");

    const auto action = positional[0];
    const auto file = fileArgument (positional[1]);
    const auto settings = juce::StringArray (positional.begin() + 2, positional.size() - 2);

    if (action == "load")
    {
        if (! settings.isEmpty() || state.has_value())
            throw UsageError ("state load takes only the file");

        auto plugin = loadPlugin (bundle, 48000.0, 512);
        loadState (*plugin, file);
        // An LV2 plug-in passes the loaded values back to the host's parameters only when it runs;
        // without this the table below could show the values from before the load. `false` because
        // the instance was never prepared here.
        exchangeParameterChanges (*plugin, false);
        std::cout << "loaded " << file.getFullPathName() << " into " << plugin.description.name << ":\n"
                  << describeParameters (*plugin, true) << std::flush;
        return 0;
    }

    auto plugin = loadPlugin (bundle, 48000.0, 512);

    if (state.has_value())
    {
        loadState (*plugin, fileArgument (*state));
        // Brings the state's values into the host's parameters before the settings are made on top
        // of them. Left to the run before saving, they would arrive in the same run as the
        // settings.
        exchangeParameterChanges (*plugin, false);
    }

    for (const auto& setting : settings)
        applySetting (*plugin, setting);

    // Hands the settings to an LV2 plug-in, which takes them in its next run, so that the state
    // saved next contains them.
    exchangeParameterChanges (*plugin, false);
    const auto bytes = saveState (*plugin, file);
    std::cout << "saved the state of " << plugin.description.name << " to " << file.getFullPathName() << " (" << bytes
              << " bytes)\n";
    return 0;
}

// The editor is painted in-process by undulor-snapshot, found beside this program.
int runSnapshot (int argc, char** argv)
{
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
#if JUCE_WINDOWS
    const auto snapshot = self.getSiblingFile ("undulor-snapshot.exe");
#else
    const auto snapshot = self.getSiblingFile ("undulor-snapshot");
#endif

    if (! snapshot.existsAsFile())
        throw ToolError ("undulor-snapshot is not beside " + self.getFullPathName());

#if JUCE_WINDOWS
    // Windows has no exec that keeps the process: the snapshot tool runs as a child, its output and
    // its exit status passed on.
    juce::StringArray command { snapshot.getFullPathName() };
    // Starts at 2 to leave out this program's name and the word "snapshot"; the snapshot tool's
    // own path has taken the first place.
    for (int i = 2; i < argc; ++i)
        command.add (juce::String::fromUTF8 (argv[i]));

    juce::ChildProcess child;
    if (! child.start (command))
        throw ToolError ("cannot run " + snapshot.getFullPathName());

    // Read before waiting for the end: a child that fills the pipe while nobody reads would block
    // and never finish.
    std::cout << child.readAllProcessOutput() << std::flush;
    child.waitForProcessToFinish (-1);
    std::cout << child.readAllProcessOutput() << std::flush; // what reached the pipe after the end was seen
    return (int) child.getExitCode();
#else
    // A named string, since the argument list holds a pointer into it and execv needs it alive;
    // the other entries point straight into argv.
    auto path = snapshot.getFullPathName().toStdString();
    std::vector<char*> arguments { path.data() };
    for (int i = 2; i < argc; ++i)
        arguments.push_back (argv[i]);
    // execv finds the end of the list by this null pointer.
    arguments.push_back (nullptr);

    execv (path.c_str(), arguments.data());
    // Reached only when execv failed, as it returns in no other case.
    throw ToolError ("cannot run " + snapshot.getFullPathName());
#endif
}

int run (int argc, char** argv)
{
    const juce::String command = argc > 1 ? argv[1] : "help";

    // Handled before the arguments are parsed and JUCE is started, because the other program does
    // both for itself.
    if (command == "snapshot")
        return runSnapshot (argc, argv);

    // Also covers a call with no command, where `command` defaults to "help". Past this point argc
    // is at least 2, so argc - 2 below cannot be negative.
    if (command == "help" || command == "--help" || command == "-h")
    {
        std::cout << usage;
        return 0;
    }

    Arguments args (juce::StringArray (argv + 2, argc - 2));
    // Starts JUCE's message handling, which the loaders and the message pump need, and makes this
    // the message thread. It lives until run returns, longer than any plug-in, as those are locals
    // of the functions called below.
    const juce::ScopedJuceInitialiser_GUI juce;

    if (command == "info")
        return runInfo (args);
    if (command == "render")
        return runRender (args);
    if (command == "demo")
        return runDemo (args);
    if (command == "state")
        return runState (args);
    if (command == "presets")
        return runPresets (args);

    throw UsageError ("unknown command '" + command + "' (undulor-host help lists them)");
}
} // namespace

int main (int argc, char** argv)
{
    // A UsageError or ToolError thrown by a command is not caught on its way and leaves the lambda
    // into runTool, whose result becomes the exit status.
    return undulor::host::runTool ("undulor-host", [&] { return run (argc, argv); }, { 1, 2 });
}
