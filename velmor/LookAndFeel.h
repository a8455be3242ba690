#pragma once

#include "velmor/InstanceHue.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace velmor
{
/** The kit's named colours. */
struct Palette
{
    static inline const juce::Colour background { 0xff1d1e20 };
    static inline const juce::Colour text { 0xffa9a9b3 };
    static inline const juce::Colour muted { 0xff6f7078 };
    static inline const juce::Colour strong { 0xffe4e4e7 };
    static inline const juce::Colour icon { 0xff8a8b93 };
    static inline const juce::Colour iconHover { 0xffdcdce0 };
    static inline const juce::Colour surface { 0xff26272a };
    static inline const juce::Colour active { 0xfff2d85a };
};

/** The system's default sans-serif typeface, plain or in its "Medium" style. */
struct Fonts
{
    static juce::Font regular (float height);
    static juce::Font medium (float height);
};

/** The per-instance accent: a hue kept in the plug-in's state (InstanceHue), and the rule that
    colours it. */
struct InstanceAccent : InstanceHue
{
    /** The accent colour of a hue: HSL with saturation 0.85 and lightness 0.65; only the hue's
        fractional part counts. */
    static juce::Colour colourForHue (float hue);
};

/** The kit's look and feel. Components that light up on hover take the accent colour from it. */
class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    LookAndFeel();
    ~LookAndFeel() override;

    /** The accent colour of `accentHueSource`'s hue, or of the fallback hue while it is empty. */
    juce::Colour getAccentColour() const;

    /** The accent of `component`'s look and feel, or `Palette::iconHover` under any other. */
    static juce::Colour accentFor (juce::Component& component);

    /** The tooltip text laid out as drawn: balanced lines at most 230 wide. */
    juce::TextLayout layoutTooltip (const juce::String& text) const;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    juce::Font getPopupMenuFont() override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;
    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;

    std::function<float()> accentHueSource;
    float fallbackAccentHue;
};
} // namespace velmor
