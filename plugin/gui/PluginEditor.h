#pragma once

#include "plugin/PluginProcessor.h"
#include "plugin/gui/ScopeView.h"
#include "velmor/AboutPanel.h"
#include "velmor/InfoButton.h"
#include "velmor/Knob.h"
#include "velmor/Logo.h"
#include "velmor/ScaledEditor.h"
#include "velmor/SegmentSelector.h"

#include <functional>
#include <memory>

/** The whole content of the plug-in window, laid out once at 680 × 460 design units: header with
    logo, title and info button; the scope; the sync, waveform and type selectors; the rate (or
    division), width, depth and output knobs; the hidden about panel. The per-mode controls follow
    the selected mode's parameters. */
class UndulorPanel : public juce::Component
{
public:
    explicit UndulorPanel (UndulorProcessor&);
    ~UndulorPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Binds the per-mode controls to `mode`'s parameters and re-derives everything that depends on
        the mode: rate or division shown, disabled waveforms, depth texts, width lock. */
    void attachToMode (int mode);

    /** Locks the width knob unless the waveform in effect is "PWM", and sets its explanation. */
    void updateWidthLock();

    /** Filled by the scaled editor: brings the window back to its design size. */
    std::function<void()> onResetSize;

private:
    friend struct UndulorPanelInspector; // test access to the layout and the controls

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

    void styleKnobs();
    void styleSelectors();
    void connectControls();
    void addChildren();
    void layOutHeader (juce::Rectangle<int> header);
    void layOutKnobs (juce::Rectangle<int> knobBlock);
    void layOutSelectors (juce::Rectangle<int> row, int typeLeft);

    void showSelectedRateKnob();
    void applyWaveformRestriction();
    void showTipNow (const juce::MouseEvent&, const juce::String& tip);
    void applyPitchDivisionFloor();

    UndulorProcessor& processor;

    velmor::Logo logo;
    velmor::InfoButton infoButton;
    ScopeView scopeView;
    velmor::SegmentSelector syncSelector;
    velmor::SegmentSelector waveformSelector;
    velmor::SegmentSelector typeSelector;
    velmor::Knob rateKnob;
    velmor::Knob divisionKnob;
    velmor::Knob widthKnob;
    velmor::Knob depthKnob;
    velmor::Knob outputKnob;
    std::unique_ptr<SliderAttachment> rateAttachment;
    std::unique_ptr<SliderAttachment> divisionAttachment;
    std::unique_ptr<SliderAttachment> widthAttachment;
    std::unique_ptr<SliderAttachment> depthAttachment;
    std::unique_ptr<SliderAttachment> outputAttachment;
    velmor::AboutPanel aboutPanel;

    // The tooltip window exists only while the pointer is over the panel: it asks the windowing
    // system where the pointer is several times a second, which an editor left open should not.
    struct TipsWhileHovered : juce::MouseListener
    {
        explicit TipsWhileHovered (UndulorPanel& p) : panel (p) {}
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        UndulorPanel& panel;
    };

    juce::TooltipWindow& tips();
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    TipsWhileHovered tipsWhileHovered { *this };

    juce::Rectangle<int> titleArea;
    juce::Rectangle<int> syncLabelArea, waveformLabelArea, typeLabelArea;
    juce::Rectangle<int> selectorRowArea;
    int firstDividerX = 0, secondDividerX = 0, contentBottom = 0;
    juce::Rectangle<int> rateLabelArea, widthLabelArea, depthLabelArea, outputLabelArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UndulorPanel)
};

/** The plug-in window: the kit's scaled editor around the main panel. */
class UndulorEditor : public velmor::ScaledEditor<UndulorPanel, UndulorProcessor>
{
public:
    explicit UndulorEditor (UndulorProcessor&);
    ~UndulorEditor() override;
};
