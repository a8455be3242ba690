#pragma once

#include "PluginProcessor.h"

/** The live scope of the main panel. While one exists, the processor captures into its rings. */
class ScopeView : public juce::Component, private juce::Timer
{
public:
    explicit ScopeView (UndulorProcessor&);
    ~ScopeView() override;

    void paint (juce::Graphics&) override;

private:
    void timerCallback() override;

    UndulorProcessor& processor;
};
