#pragma once

#include "PluginProcessor.h"

// Placeholder until the plug-in window lands: JUCE's generic parameter editor.
class UndulorEditor : public juce::GenericAudioProcessorEditor
{
public:
    explicit UndulorEditor (UndulorProcessor&);
    ~UndulorEditor() override;
};
