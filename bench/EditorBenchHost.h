#pragma once

// What both editor benchmarks' hosts share (in-process and hosted): the CPU clocks, the playing
// transport, and the window that holds the editor inside an opaque content component, as the plug-in
// wrappers and hosts hold it, on the desktop of a real display.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <time.h>

#include <atomic>
#include <cstdio>

namespace juce
{
// JUCE's Linux message dispatcher (a modal dispatch loop is compiled out of these builds).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

bool createWindowManagerAtoms(); // X11Atoms.cpp

namespace undulor::bench
{
/** A CPU clock's reading in seconds (CLOCK_THREAD_CPUTIME_ID, CLOCK_PROCESS_CPUTIME_ID, a thread's). */
inline double cpuSeconds (clockid_t clock)
{
    timespec now {};
    clock_gettime (clock, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
}

/** A host transport in 4/4 at 120 BPM, playing, at the samples its feeder has played. */
class PlayingTransport : public juce::AudioPlayHead
{
public:
    static constexpr double bpm = 120.0;

    explicit PlayingTransport (double rate) : sampleRate (rate) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        const auto played = samples.load (std::memory_order_relaxed);
        info.setBpm (bpm);
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
        info.setIsPlaying (true);
        info.setTimeInSamples (played);
        info.setPpqPosition ((double) played / sampleRate * bpm / 60.0);
        return info;
    }

    std::atomic<juce::int64> samples { 0 };

private:
    double sampleRate;
};

/** Runs every message already waiting. */
inline void dispatchPending()
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

/** The window's content: an opaque component filled black, the size of what it holds. */
class HostWindowContent : public juce::Component
{
public:
    explicit HostWindowContent (juce::Component& c) : content (c)
    {
        setOpaque (true);
        addAndMakeVisible (content);
        childBoundsChanged (&content);
    }

    ~HostWindowContent() override
    {
        removeChildComponent (&content);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::black);
    }

    void childBoundsChanged (juce::Component*) override
    {
        setSize (content.getWidth(), content.getHeight());
    }

private:
    juce::Component& content;
};

/** Puts the window on the desktop with a title bar, rests the pointer outside it (the display's far
    corner, as while a user listens) and runs what that brought; false, with a message, when there is
    no display to show it on. */
inline bool showOnDesktop (HostWindowContent& window)
{
    window.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    window.setVisible (true);
    juce::Desktop::setMousePosition ({ 1599, 1199 });
    dispatchPending();

    if (window.getPeer() == nullptr)
    {
        std::fprintf (stderr, "no window: is there a display (run under xvfb-run -a)?\n");
        return false;
    }

    return true;
}
} // namespace undulor::bench
