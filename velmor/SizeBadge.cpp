#include "SizeBadge.h"

#include "LookAndFeel.h"

#include <cmath>

namespace velmor
{
namespace
{
juce::Font badgeFont()
{
    return Fonts::regular (12.0f);
}

// The advance width of one line of text, trailing spaces included, as the glyphs are placed.
float glyphRunWidth (const juce::Font& font, const juce::String& line)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, line, 0.0f, 0.0f);
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}
} // namespace

SizeBadge::SizeBadge()
{
    setInterceptsMouseClicks (false, false);
    setVisible (false);
}

SizeBadge::~SizeBadge() = default;

void SizeBadge::update (juce::Rectangle<int> area, float scale, bool show)
{
    text = juce::String (juce::roundToInt (scale * 100.0f)) + " %  " + juce::String::charToString (0x00b7) + "  " +
           juce::String (area.getWidth()) + " " + juce::String::charToString (0x00d7) + " " +
           juce::String (area.getHeight());

    const int textWidth = juce::roundToInt (glyphRunWidth (badgeFont(), text));
    setBounds (area.getRight() - textWidth - 38, area.getBottom() - 28, textWidth + 16, 22);
    toFront (false);

    if (! show)
        return;

    alpha = 1.0f;
    holdTicks = holdTicksAfterUpdate;
    setVisible (true);
    startTimerHz (30);
    repaint();
}

void SizeBadge::timerCallback()
{
    if (holdTicks >= 1)
    {
        --holdTicks;
        return;
    }

    alpha = juce::jmax (alpha - fadeStep, 0.0f);

    // Nine float steps of one ninth end a hair above 0; finish there rather than spend a tenth
    // tick on the rounding error.
    if (alpha < fadeStep * 1.0e-3f)
        alpha = 0.0f;

    repaint();

    if (alpha <= 0.0f)
    {
        stopTimer();
        setVisible (false);
    }
}

void SizeBadge::paint (juce::Graphics& g)
{
    g.setColour (Palette::surface.brighter (0.15f).withMultipliedAlpha (alpha));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 3.0f);

    g.setColour (Palette::strong.withMultipliedAlpha (alpha));
    g.setFont (badgeFont());
    g.drawText (text, getLocalBounds(), juce::Justification::centred, true);
}
} // namespace velmor
