#include "ScopeView.h"

#include "velmor/LookAndFeel.h"

// Placeholder until the scope view lands: it switches capture on and off and repaints at 60 Hz.

ScopeView::ScopeView (UndulorProcessor& p) : processor (p)
{
    processor.startScopeCapture();
    startTimerHz (60);
}

ScopeView::~ScopeView()
{
    processor.stopScopeCapture();
}

void ScopeView::paint (juce::Graphics& g)
{
    g.setColour (velmor::Palette::surface);
    g.fillRect (getLocalBounds().withHeight (1).withY (getHeight() / 2));
}

void ScopeView::timerCallback()
{
    repaint();
}
