/*
 * Hands the processor to JUCE's generic editor, which builds the controls.
 */
#include "PluginEditor.h"

UndulorEditor::UndulorEditor (UndulorProcessor& p) : juce::GenericAudioProcessorEditor (p) {}

UndulorEditor::~UndulorEditor() = default;
