#pragma once

#include "HoverFade.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace velmor
{
/** A row of equal segments bound to a choice parameter whose value is the chosen segment's index.
    A press sets the parameter as one complete gesture; the selected segment sits on a raised pill;
    single segments can be disabled, and the owner may show a substitute as selected. */
class SegmentSelector : public juce::Component, public juce::TooltipClient
{
public:
    SegmentSelector (juce::RangedAudioParameter& parameter, juce::StringArray labels, int segmentWidth, int segmentGap);
    ~SegmentSelector() override;

    /** Binds to `parameter`, replacing any earlier binding, and takes its value at once. */
    void setParameter (juce::RangedAudioParameter& parameter);

    /** Disables or enables one segment; indices outside the row are ignored. */
    void setDisabled (int index, bool shouldBeDisabled);
    bool isDisabled (int index) const;

    void setSegmentHeight (int newHeight);
    void setFont (juce::Font newFont);

    /** Moves the hover highlight to segment `index`, or nowhere for -1. */
    void setHoveredIndex (int index);
    int getHoveredIndex() const noexcept
    {
        return hoveredIndex;
    }

    int getNumSegments() const noexcept
    {
        return labels.size();
    }

    /** The segment's area in this component; segments are centred as a row. */
    juce::Rectangle<int> getSegmentBounds (int index) const;

    /** The segment under `position`, or -1 in the gaps and outside the row. */
    int getSegmentAt (juce::Point<float> position) const;

    /** The hover fade of one segment (the selector paints from its amount). */
    HoverFade& getFade (int index);

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    juce::String getTooltip() override;

    /** Called with the selected index whenever the parameter's value arrives. */
    std::function<void (int)> onChange;
    /** Shown over any disabled segment. */
    juce::String disabledTooltip;
    /** Called when a disabled segment is pressed. */
    std::function<void (const juce::MouseEvent&)> onDisabledClick;
    /** When set, draws a segment's content in place of its label, in the colour already set. */
    std::function<void (juce::Graphics&, int, juce::Rectangle<float>)> painter;
    /** The index of the parameter's value. */
    int selectedIndex = 0;
    /** If 0 or more, the segment drawn as selected instead of selectedIndex; repaint after changing it. */
    int substituteIndex = -1;

private:
    void valueArrived (float value);

    juce::StringArray labels;
    int segmentWidth;
    int segmentGap;
    int segmentHeight = 26;
    juce::Font font;
    std::unique_ptr<juce::ParameterAttachment> attachment;
    int hoveredIndex = -1;
    std::vector<bool> disabled;
    std::vector<std::unique_ptr<HoverFade>> fades;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SegmentSelector)
};
} // namespace velmor
