#pragma once

// The host's window both editor benchmarks open (in-process and hosted): the editor inside an opaque
// content component, as the plug-in wrappers and hosts hold it, on the desktop of a real display.

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>

namespace juce
{
// JUCE's Linux message dispatcher (a modal dispatch loop is compiled out of these builds).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace undulor::bench
{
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
