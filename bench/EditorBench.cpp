// What the open editor costs the host: the processor with its real editor in a real window (an X11
// desktop window; run it under Xvfb where there is no display) inside an opaque content component,
// as the plug-in wrappers hold it; the demo piece fed to it in blocks of 512 at 48 kHz from a second
// thread at the pace of real time with a playing transport, and the message thread's CPU time (JUCE
// paints in software on that thread) as percent of one core. Each mode at the scales 0.75, 1 and 2,
// at the windows 20 ms, the longest window still drawn as polylines at that scale, 2 s and (Volume
// and Pan) 10 s; then the idle case, the editor open and nothing processed at all. One table per
// input: the demo piece and white noise unless --input names others.
//
//   undulor_editor_bench [--input demo,noise,sine] [--seconds S] [--warmup S] [--mode NAME] [--scale S]
//                        [--window MS] [--idle]
//
// --window plays only the listed window nearest MS (e.g. 53 for the longest polyline at 2x);
// --idle measures only the idle case (after one window played), e.g. for a profile of it.
// undulor_editor_host_bench measures the same through the built VST3 bundle.
#include "BenchInput.h"
#include "EditorBenchHost.h"
#include "EditorCases.h"
#include "common/DemoSignal.h"
#include "plugin/PluginProcessor.h"
#include "plugin/gui/PluginEditor.h"

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace undulor::bench;

static_assert (PlayingTransport::bpm == undulor::demo::tempoBpm, "the demo plays at the transport's tempo");

double threadCpuSeconds()
{
    return cpuSeconds (CLOCK_THREAD_CPUTIME_ID);
}

/** The host's audio thread: a block of the looped input every 512 / 48000 s while `playing`. */
class Feeder
{
public:
    Feeder (UndulorProcessor& p, undulor::bench::Input input)
        : processor (p), source (undulor::bench::makeInput (input, sampleRate))
    {
        processor.setPlayHead (&transport);
        thread = std::thread ([this] { run(); });
    }

    ~Feeder()
    {
        running.store (false);
        thread.join();
        processor.setPlayHead (nullptr);
    }

    std::atomic<bool> playing { false };

private:
    void run()
    {
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        const auto period = std::chrono::duration<double> ((double) blockSize / sampleRate);
        auto next = std::chrono::steady_clock::now();

        while (running.load())
        {
            if (playing.load())
            {
                source.next (block);
                processor.processBlock (block, midi);
                transport.samples.fetch_add (blockSize);
            }

            next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (period);
            std::this_thread::sleep_until (next);
        }
    }

    UndulorProcessor& processor;
    undulor::bench::LoopPlayer source;
    PlayingTransport transport { sampleRate };
    std::atomic<bool> running { true };
    std::thread thread;
};

/** Lies over the scope, draws nothing and counts how often it is asked to: every repaint of the
    scope's area paints it too, so it counts the frames. */
class FrameCounter : public juce::Component
{
public:
    FrameCounter()
    {
        setInterceptsMouseClicks (false, false);
    }

    void paint (juce::Graphics&) override
    {
        ++frames;
    }

    long long frames = 0;
};

/** Turns the message loop for a while, as a host's message thread does; returns the thread's CPU
    time over the wall time, in percent of a core. */
double runMessageLoop (double seconds)
{
    const auto wallStart = std::chrono::steady_clock::now();
    const double cpuStart = threadCpuSeconds();
    const auto end = wallStart + std::chrono::duration_cast<std::chrono::steady_clock::duration> (
                                     std::chrono::duration<double> (seconds));

    // Blocks until something arrives (the views' timers tick at least every few seconds).
    while (std::chrono::steady_clock::now() < end)
        juce::dispatchNextMessageOnSystemQueue (false);

    const double wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - wallStart).count();
    return 100.0 * (threadCpuSeconds() - cpuStart) / wall;
}

struct Reading
{
    double cpuPercent = 0.0, framesPerSecond = 0.0;
};

Reading measure (double seconds, const FrameCounter& counter)
{
    const auto framesBefore = counter.frames;
    const double cpu = runMessageLoop (seconds);
    return { cpu, (double) (counter.frames - framesBefore) / seconds };
}

using Options = CaseOptions;

Options parse (int argc, char** argv)
{
    return parseOptions<Options> (argc, argv, [] (Options&, const std::string&, const juce::String&) {});
}

/** The editor and its window, and the frame counter over its scope. */
struct OpenEditor
{
    UndulorProcessor& processor;
    UndulorEditor& editor;
    FrameCounter& counter;
};

void placeCounter (OpenEditor& open)
{
    // Over the scope, outside the panel's transform: in window pixels.
    if (auto* scope = open.editor.getPanel().findChildWithID ("scopeView"))
        open.counter.setBounds (open.editor.getLocalArea (scope, scope->getLocalBounds()).reduced (8));
}

/** One table: every case asked for, the input played. */
void playInput (const Options& options, OpenEditor& open, undulor::bench::Input input)
{
    auto& processor = open.processor;
    auto& editor = open.editor;
    Feeder feeder (processor, input);
    auto* target = processor.apvts.getParameter ("target");

    std::printf ("Input: %s. Message thread CPU, percent of one core (%.1f s per case after %.1f s; blocks of %d "
                 "at %g kHz)\n\n",
                 undulor::bench::inputName (input), options.seconds, options.warmup, blockSize, sampleRate / 1000.0);
    std::printf ("| mode | scale | window | audio playing | frames/s | ms per frame | no audio | frames/s |\n"
                 "|---|---|---|---|---|---|---|---|\n");
    std::fflush (stdout);

    for (const float scale : scales)
    {
        if (options.onlyScale > 0.0f && std::abs (options.onlyScale - scale) > 0.001f)
            continue;

        editor.setSize (juce::roundToInt ((float) designWidth * scale),
                        juce::roundToInt ((float) designHeight * scale));
        // The size badge is what a user sees while resizing, not while listening.
        editor.getBadge().stopTimer();
        editor.getBadge().setVisible (false);
        placeCounter (open);
        dispatchPending();

        for (int mode = 0; mode < undulor::numModes; ++mode)
        {
            if (options.onlyMode >= 0 && options.onlyMode != mode)
                continue;

            target->setValueNotifyingHost (target->convertTo0to1 ((float) mode));
            dispatchPending();

            const auto windows = windowsToPlay (mode, scale, options.onlyWindow);
            for (size_t w = options.idleOnly ? windows.size() - 1 : 0; w < windows.size(); ++w)
            {
                processor.setScopeWindow (mode, windows[w]);
                feeder.playing.store (true);
                // Long enough for the window to fill before the measurement (10 s windows fill from
                // the right and are measured while they do).
                runMessageLoop (options.warmup);
                const auto playing = measure (options.seconds, open.counter);

                std::string idle = "";
                // Idle once per mode and scale, at the mode's default window.
                if (w + 1 == windows.size())
                {
                    feeder.playing.store (false);
                    processor.setScopeWindow (mode, UndulorProcessor::defaultScopeMs[(size_t) mode]);
                    runMessageLoop (options.warmup);
                    char text[48];
                    const auto still = measure (options.seconds, open.counter);
                    std::snprintf (text, sizeof (text), "%.2f %% | %.0f", still.cpuPercent, still.framesPerSecond);
                    idle = text;
                }

                std::printf ("| %s | %g | %s | %.2f %% | %.0f | %.3f | %s |\n", undulor::modeNames[(size_t) mode],
                             (double) scale, windowName (windows[w]).c_str(), playing.cpuPercent,
                             playing.framesPerSecond,
                             playing.cpuPercent * 10.0 / std::max (playing.framesPerSecond, 1.0),
                             idle.empty() ? " | " : idle.c_str());
                std::fflush (stdout);
            }
        }
    }

    feeder.playing.store (false);
    std::printf ("\n");
}

int run (int argc, char** argv)
{
    const auto options = parse (argc, argv);
    if (! options.valid)
        return 2;

    UndulorProcessor processor;
    processor.accentHue.store (0.55f);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    std::unique_ptr<UndulorEditor> editor (dynamic_cast<UndulorEditor*> (processor.createEditorIfNeeded()));
    if (editor == nullptr)
    {
        std::fprintf (stderr, "no editor\n");
        return 1;
    }

    HostWindowContent window (*editor);
    if (! showOnDesktop (window))
        return 1;

    FrameCounter counter;
    editor->addAndMakeVisible (counter);
    OpenEditor open { processor, *editor, counter };

    for (const auto input : options.inputs)
        playInput (options, open, input);

    editor->removeChildComponent (&counter);
    window.removeFromDesktop();
    window.removeChildComponent (editor.get());
    processor.editorBeingDeleted (editor.get());
    editor.reset();
    processor.releaseResources();
    return 0;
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
    return run (argc, argv);
}
