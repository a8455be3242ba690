// What the open editor costs a host that loads the built VST3 bundle: the bundle loaded through
// JUCE's VST3 hosting (its own copy of JUCE in its own library, as in a DAW), its editor in a real X11
// window of this host (run it under Xvfb where there is no display), the input played to the
// instance in blocks of 512 at 48 kHz from a second thread at the pace of real time with a playing
// transport. The bundle's editor paints on this program's message thread (the VST3 run loop the host
// lends it), and may run threads of its own: what is measured is the process's CPU time less the
// feeding thread's, as percent of one core. Each case is measured with the editor open and again with
// a plain window of the same size in its place (the host's own share, audio still playing); the
// difference is what the editor costs. Idle: the same with nothing processed.
//
//   undulor_editor_host_bench [--bundle PATH.vst3] [--input demo,noise,sine] [--seconds S] [--warmup S]
//                             [--mode NAME] [--scale S] [--window MS] [--idle]
//
// Cases as undulor_editor_bench's: every mode at the scales 0.75, 1 and 2 at its windows, and idle
// per mode and scale; one table per input (the demo piece and white noise unless --input names
// others). The mode is set through the hosted Target parameter; the scope window and the accent hue
// are not parameters, and are set the way a host restores a saved state.
#include "BenchInput.h"
#include "EditorBenchHost.h"
#include "EditorCases.h"
#include "host/CommandLine.h"
#include "host/HostedPlugin.h"
#include "host/ParameterSettings.h"

#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace undulor::bench;

constexpr float accentHue = 0.55f;   // as undulor_editor_bench draws it
constexpr double badgeSeconds = 1.5; // the size badge shows for 1.3 s after a resize

/** The host's audio thread: a block of the looped input every 512 / 48000 s while `playing`. */
class Feeder
{
public:
    Feeder (juce::AudioPluginInstance& p, Input input) : instance (p), source (makeInput (input, sampleRate))
    {
        instance.setPlayHead (&transport);
        thread = std::thread ([this] { run(); });
        pthread_setname_np (thread.native_handle(), "audio feeder");
        pthread_getcpuclockid (thread.native_handle(), &clock);
    }

    ~Feeder()
    {
        running.store (false);
        thread.join();
        instance.setPlayHead (nullptr);
    }

    /** The feeding thread's CPU time so far, in seconds. */
    double threadCpuSeconds() const
    {
        return cpuSeconds (clock);
    }

    std::atomic<bool> playing { false };

private:
    void run()
    {
        juce::AudioBuffer<float> block (
            juce::jmax (2, instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels()), blockSize);
        juce::MidiBuffer midi;
        const auto period = std::chrono::duration<double> ((double) blockSize / sampleRate);
        auto next = std::chrono::steady_clock::now();

        while (running.load())
        {
            if (playing.load())
            {
                block.clear();
                source.next (block);
                midi.clear();
                instance.processBlock (block, midi);
                transport.samples.fetch_add (blockSize);
            }

            next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (period);
            std::this_thread::sleep_until (next);
        }
    }

    juce::AudioPluginInstance& instance;
    LoopPlayer source;
    PlayingTransport transport { sampleRate };
    std::atomic<bool> running { true };
    std::thread thread;
    clockid_t clock {};
};

/** Wakes the message loop when a measurement is due to end: nothing else may be posted to it (a
    plain window with nothing to draw). */
class Deadline : private juce::Timer
{
public:
    explicit Deadline (double seconds)
    {
        startTimer (juce::jmax (1, juce::roundToInt (seconds * 1000.0)));
    }

private:
    void timerCallback() override
    {
        stopTimer();
    }
};

/** The CPU time so far of the threads the plug-in started without a name of their own, in seconds
    (the scheduler's run time, /proc/self/task/<id>/schedstat, what CLOCK_PROCESS_CPUTIME_ID sums).
    One is the thread JUCE's plug-in wrapper runs the plug-in's messages on while no editor lends it
    the host's run loop: it wakes every millisecond to poll, and is neither the host's share nor the
    editor's. Its name, "JUCE Plugin Message Thread", is longer than Linux allows, so it keeps the
    program's, which only the main thread keeps besides (the feeding thread is named). */
double pluginThreadsCpuSeconds()
{
    const auto self = juce::File ("/proc/self/task").getChildFile (juce::String (getpid()));
    const auto programName = self.getChildFile ("comm").loadFileAsString();
    juce::int64 nanoseconds = 0;

    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        if (task != self && task.getChildFile ("comm").loadFileAsString() == programName)
            nanoseconds += task.getChildFile ("schedstat")
                               .loadFileAsString()
                               .upToFirstOccurrenceOf (" ", false, false)
                               .getLargeIntValue();
    return (double) nanoseconds * 1.0e-9;
}

/** Percent of one core over a measurement: the process less the feeding thread and the plug-in's
    unnamed threads, and those threads alone. */
struct Reading
{
    double cpu = 0.0, pluginThread = 0.0;
};

/** Turns the message loop for a while, as a host's message thread does, and reads what it cost. */
Reading runMessageLoop (double seconds, const Feeder& feeder)
{
    const auto wallStart = std::chrono::steady_clock::now();
    const double processStart = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID);
    const double feederStart = feeder.threadCpuSeconds();
    const double pluginThreadStart = pluginThreadsCpuSeconds();
    const auto end = wallStart + std::chrono::duration_cast<std::chrono::steady_clock::duration> (
                                     std::chrono::duration<double> (seconds));
    const Deadline deadline (seconds);

    while (std::chrono::steady_clock::now() < end)
        juce::dispatchNextMessageOnSystemQueue (false);

    const double pluginThreadTime = pluginThreadsCpuSeconds() - pluginThreadStart;
    const double feederTime = feeder.threadCpuSeconds() - feederStart;
    const double processTime = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID) - processStart;
    const double wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - wallStart).count();
    return { 100.0 * (processTime - feederTime - pluginThreadTime) / wall, 100.0 * pluginThreadTime / wall };
}

/** The plug-in's own state inside the state JUCE's VST3 hosting saves for the instance (its XML,
    whose IComponent element holds what the plug-in wrote, in base 64), with the hosting's XML. */
struct HostedState
{
    std::unique_ptr<juce::XmlElement> host, own;
};

HostedState readState (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock hostState;
    instance.getStateInformation (hostState);
    HostedState state;
    state.host = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());

    if (auto* component = state.host != nullptr ? state.host->getChildByName ("IComponent") : nullptr)
    {
        juce::MemoryBlock data;
        data.fromBase64Encoding (component->getAllSubText());
        state.own = juce::AudioProcessor::getXmlFromBinary (data.getData(), (int) data.getSize());
    }
    return state;
}

/** Sets properties of the plug-in's own state (a mode's scope window, the accent hue) the way a host
    restores a saved state: the state the hosting saves is read, changed and handed back. */
bool setStateProperties (juce::AudioPluginInstance& instance, const juce::NamedValueSet& properties)
{
    const auto state = readState (instance);

    if (state.own == nullptr)
        return false;

    for (const auto& property : properties)
        state.own->setAttribute (property.name, property.value.toString());

    // Only the plug-in's part: the wrapper's private data (the host's bypass, unused here) is left out.
    juce::MemoryBlock changed;
    juce::AudioProcessor::copyXmlToBinary (*state.own, changed);
    auto* component = state.host->getChildByName ("IComponent");
    component->deleteAllTextElements();
    component->addTextElement (changed.toBase64Encoding());

    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (*state.host, hostState);
    instance.setStateInformation (hostState.getData(), (int) hostState.getSize());
    return true;
}

juce::Identifier scopeMsPropertyId (int mode)
{
    return juce::String (undulor::modePrefixes[(size_t) mode]) + "ScopeMs";
}

/** What stands in for the editor in the host's share: an opaque component filled dark grey. */
class PlainView : public juce::Component
{
public:
    PlainView()
    {
        setOpaque (true);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::darkgrey);
    }
};

struct Options : CaseOptions
{
    juce::File bundle { UNDULOR_BENCH_VST3_BUNDLE };
};

Options parse (int argc, char** argv)
{
    return parseOptions<Options> (argc, argv,
                                  [] (Options& options, const std::string& name, const juce::String& value)
                                  {
                                      if (name == "--bundle")
                                          options.bundle =
                                              juce::File::getCurrentWorkingDirectory().getChildFile (value);
                                  });
}

/** One case's figures: with the editor, with the plain window, idle with each. */
struct Row
{
    int mode = 0;
    float window = 0.0f;
    Reading editor, plain;
    bool hasIdle = false;
    Reading idleEditor, idlePlain;
};

class Bench
{
public:
    Bench (const Options& o, juce::AudioPluginInstance& i) : options (o), instance (i) {}

    /** Plays every case asked for with the input, and prints its table. */
    bool playInput (Input input)
    {
        Feeder feeder (instance, input);

        std::printf ("Input: %s. Hosted (%s): CPU of all but the audio thread, percent of one core (%.1f s per "
                     "case after %.1f s; blocks of %d at %g kHz)\n\n",
                     inputName (input), options.bundle.getFileName().toRawUTF8(), options.seconds, options.warmup,
                     blockSize, sampleRate / 1000.0);
        std::printf ("| mode | scale | window | editor | plain window | editor - plain | plug-in's message thread "
                     "| idle: editor | plain | editor - plain |\n|---|---|---|---|---|---|---|---|---|---|\n");
        std::fflush (stdout);

        for (const float scale : scales)
        {
            if (options.onlyScale > 0.0f && std::abs (options.onlyScale - scale) > 0.001f)
                continue;

            std::vector<Row> rows;
            if (! playScale (feeder, scale, true, rows) || ! playScale (feeder, scale, false, rows))
                return false;

            for (const auto& row : rows)
                printRow (row, scale);
        }

        std::printf ("\n");
        return true;
    }

private:
    /** Every mode and window at one scale, with the editor open or the plain window in its place:
        fills `rows` (made on the editor's pass, completed on the plain one's). */
    bool playScale (Feeder& feeder, float scale, bool withEditor, std::vector<Row>& rows)
    {
        const int width = juce::roundToInt ((float) designWidth * scale);
        const int height = juce::roundToInt ((float) designHeight * scale);
        std::unique_ptr<juce::AudioProcessorEditor> editor;
        PlainView plain;
        juce::Component* view = &plain;

        if (withEditor)
        {
            editor.reset (instance.createEditorIfNeeded());
            if (editor == nullptr)
            {
                std::fprintf (stderr, "the instance made no editor\n");
                return false;
            }
            view = editor.get();
        }
        else
            plain.setSize (width, height);

        HostWindowContent window (*view);
        if (! showOnDesktop (window))
            return false;

        // The host resizes the editor as a user drags its window's corner; the plug-in takes the size.
        view->setSize (width, height);
        runMessageLoop (badgeSeconds, feeder);

        if (view->getWidth() != width || view->getHeight() != height)
        {
            editor.reset(); // before its window, as below
            std::fprintf (stderr, "the editor took %d x %d for %d x %d\n", view->getWidth(), view->getHeight(), width,
                          height);
            return false;
        }

        size_t next = 0;
        for (int mode = 0; mode < undulor::numModes; ++mode)
        {
            if (options.onlyMode >= 0 && options.onlyMode != mode)
                continue;

            const auto windows = windowsToPlay (mode, scale, options.onlyWindow);
            for (size_t w = options.idleOnly ? windows.size() - 1 : 0; w < windows.size(); ++w)
            {
                if (withEditor)
                    rows.push_back ({ mode, windows[w] });
                auto& row = rows[next++];

                selectCase (mode, windows[w]);
                feeder.playing.store (true);
                runMessageLoop (options.warmup, feeder);
                (withEditor ? row.editor : row.plain) = runMessageLoop (options.seconds, feeder);

                // Idle once per mode and scale, at the mode's default window.
                if (w + 1 == windows.size())
                {
                    feeder.playing.store (false);
                    selectCase (mode, undulor::defaultScopeMs[(size_t) mode]);
                    runMessageLoop (options.warmup, feeder);
                    row.hasIdle = true;
                    (withEditor ? row.idleEditor : row.idlePlain) = runMessageLoop (options.seconds, feeder);
                }
            }
        }

        feeder.playing.store (false);

        // The editor goes while its window is still there, as a host closes it: the plug-in destroys
        // its own X11 window, which would otherwise be gone with the host's.
        if (editor != nullptr)
        {
            window.removeChildComponent (editor.get());
            editor.reset();
            dispatchPending();
        }

        window.removeFromDesktop();
        return true;
    }

    /** The scope window (and the hue) through the state, then the mode through its parameter: a
        restore brings back the mode the state holds, which may not yet be the one just set. */
    void selectCase (int mode, float windowMs)
    {
        juce::NamedValueSet properties;
        properties.set ("accentHue", (double) accentHue);
        properties.set (scopeMsPropertyId (mode), (double) windowMs);

        if (! setStateProperties (instance, properties))
            throw undulor::host::ToolError ("the instance's state is not one of JUCE's VST3 hosting");

        // What the instance saves now holds the window: the plug-in took it.
        const auto state = readState (instance);
        const auto held = state.own != nullptr ? state.own->getDoubleAttribute (scopeMsPropertyId (mode)) : 0.0;
        if (std::abs (held - (double) windowMs) > 0.01)
            throw undulor::host::ToolError ("the plug-in holds a window of " + juce::String (held) + " ms for " +
                                            juce::String (windowMs) + " ms");

        undulor::host::applySetting (instance, juce::String ("target=") + undulor::modeNames[(size_t) mode]);
        dispatchPending();
    }

    static void printRow (const Row& row, float scale)
    {
        char idle[96] = " | | ";
        if (row.hasIdle)
            std::snprintf (idle, sizeof (idle), "%.2f %% | %.2f %% | %+.2f %%", row.idleEditor.cpu, row.idlePlain.cpu,
                           row.idleEditor.cpu - row.idlePlain.cpu);

        std::printf ("| %s | %g | %s | %.2f %% | %.2f %% | %+.2f %% | %.2f %% | %s |\n",
                     undulor::modeNames[(size_t) row.mode], (double) scale, windowName (row.window).c_str(),
                     row.editor.cpu, row.plain.cpu, row.editor.cpu - row.plain.cpu, row.plain.pluginThread, idle);
        std::fflush (stdout);
    }

    const Options& options;
    juce::AudioPluginInstance& instance;
};

int run (int argc, char** argv)
{
    const auto options = parse (argc, argv);
    if (! options.valid)
        return 2;

    auto plugin = undulor::host::loadBundle (options.bundle, sampleRate, blockSize);
    auto& instance = *plugin.instance;
    undulor::host::prepareAndSettle (instance, sampleRate, blockSize);

    Bench bench (options, instance);
    bool played = true;
    for (const auto input : options.inputs)
        played = played && bench.playInput (input);

    // JUCE's VST3 hosting keeps a pointer to the instance's host context after the instance is gone:
    // the instance goes last, and nothing of the hosting runs after it.
    instance.releaseResources();
    plugin.instance.reset();
    return played ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    if (! createWindowManagerAtoms())
    {
        std::fprintf (stderr, "no display: run under xvfb-run -a (scripts/bench.sh editor does)\n");
        return 1;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    try
    {
        return run (argc, argv);
    }
    catch (const undulor::host::ToolError& error)
    {
        std::fprintf (stderr, "%s\n", error.what());
        return 1;
    }
}
