/*
 * Draws a round question-mark button and turns a release inside its bounds into a click. Entering
 * and leaving set the target of the hover fade, whose timer steps repaint the button, and paint()
 * blends the icon colour towards the accent by the current amount.
 */
#include "InfoButton.h"

#include "LookAndFeel.h"

namespace velmor
{
InfoButton::InfoButton()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTitle ("About");
    hover.onChange = [this] { repaint(); };
}

InfoButton::~InfoButton() = default;

void InfoButton::mouseEnter (const juce::MouseEvent&)
{
    hover.setHovered (true);
}

void InfoButton::mouseExit (const juce::MouseEvent&)
{
    hover.setHovered (false);
}

void InfoButton::mouseUp (const juce::MouseEvent& e)
{
    // A press released outside is a cancelled click. The button's own bounds decide, not
    // Component::contains, which also needs the component to be on screen.
    if (getLocalBounds().toFloat().contains (e.position) && onClick)
        onClick();
}

void InfoButton::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // The circle fits the shorter side, inset by 1 for the outline's width: 40 by 24 gives
    // diameter 22 at (9, 1).
    const auto s = juce::jmin (w, h);
    const auto d = juce::jmax (s - 2.0f, 0.0f);
    const auto left = (w - s) / 2.0f + 1.0f;
    const auto top = (h - s) / 2.0f + 1.0f;

    g.setColour (Palette::icon.interpolatedWith (LookAndFeel::accentFor (*this), hover.amount));
    g.drawEllipse (left, top, d, d, 1.4f);

    juce::GlyphArrangement glyphs;
    glyphs.addCurtailedLineOfText (Fonts::medium (0.6f * s), "?", 0.0f, 0.0f, 1.0e6f, false);

    juce::Path glyph;
    glyphs.createPath (glyph);
    // Centring the outline's own bounds, not its line of text, puts the visible mark mid-circle.
    const auto centre = glyph.getBounds().getCentre();
    glyph.applyTransform (juce::AffineTransform::translation (left + d / 2.0f - centre.x, top + d / 2.0f - centre.y));
    g.fillPath (glyph);
}
} // namespace velmor
