/*
 * Gives JUCE's buttons, menus, combo boxes, rotary sliders and tooltips one flat dark style, and
 * supplies the accent colour for hover effects. The constructor fills the colour table from
 * Palette; the drawing methods read it back with findColour where a component may carry its own
 * colour, and otherwise use Palette directly. A hue from accentHueSource, or the fallback hue,
 * passes through colourForHue to getAccentColour, which serves both the knob drawing and
 * accentFor. The hue is asked for at each call, so a change shows at the next repaint. Tooltip
 * measuring and drawing share layoutTooltip and must keep the same padding.
 */
#include "LookAndFeel.h"

#include "Knob.h"

namespace velmor
{
juce::Font Fonts::regular (float height)
{
    return juce::Font (juce::Font::getDefaultSansSerifFontName(), height, juce::Font::plain);
}

// JUCE 7 has no FontOptions: the style name goes straight into the font. Where the typeface has
// no "Medium" style, JUCE falls back to one of the styles it has.
juce::Font Fonts::medium (float height)
{
    return juce::Font (juce::Font::getDefaultSansSerifFontName(), "Medium", height);
}

juce::Colour InstanceAccent::colourForHue (float hue)
{
    // Subtracting the floor also wraps negative hues upwards: 1.25 gives 0.25 and -0.25 gives
    // 0.75. An infinite or NaN hue gives NaN here, which the next line turns into hue 0.
    const float wrapped = hue - std::floor (hue);
    return juce::Colour::fromHSL (std::isfinite (wrapped) ? wrapped : 0.0f, 0.85f, 0.65f, 1.0f);
}

// The fallback hue is drawn once per object, so the accent stays steady between repaints while no
// source is set.
LookAndFeel::LookAndFeel() : fallbackAccentHue (InstanceAccent::randomHue())
{
    const auto transparent = juce::Colour (0x00000000);
    // The cast selects withAlpha's 0 to 255 overload rather than the 0.0 to 1.0 one; 0x80 is about
    // half opaque.
    const auto highlight = Palette::muted.withAlpha ((juce::uint8) 0x80);

    setColour (juce::ResizableWindow::backgroundColourId, Palette::background);
    setColour (juce::Slider::textBoxTextColourId, Palette::strong);
    setColour (juce::Slider::textBoxBackgroundColourId, transparent);
    setColour (juce::Slider::textBoxOutlineColourId, transparent);
    setColour (juce::Slider::textBoxHighlightColourId, highlight);
    setColour (juce::Label::textColourId, Palette::text);
    setColour (juce::Label::outlineWhenEditingColourId, transparent);
    setColour (juce::TextEditor::textColourId, Palette::strong);
    setColour (juce::TextEditor::backgroundColourId, Palette::surface);
    setColour (juce::TextEditor::outlineColourId, transparent);
    setColour (juce::TextEditor::focusedOutlineColourId, Palette::muted);
    setColour (juce::TextEditor::highlightColourId, highlight);
    setColour (juce::CaretComponent::caretColourId, Palette::strong);
    setColour (juce::ComboBox::backgroundColourId, Palette::surface);
    setColour (juce::ComboBox::textColourId, Palette::text);
    setColour (juce::ComboBox::outlineColourId, transparent);
    setColour (juce::ComboBox::focusedOutlineColourId, Palette::muted);
    setColour (juce::ComboBox::arrowColourId, Palette::muted);
    setColour (juce::PopupMenu::backgroundColourId, Palette::surface);
    setColour (juce::PopupMenu::textColourId, Palette::text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, Palette::surface.brighter (0.25f));
    setColour (juce::PopupMenu::highlightedTextColourId, Palette::strong);
    setColour (juce::TextButton::buttonColourId, Palette::surface);
    // On and off share their colours, so a toggled text button looks the same as an untoggled one
    // unless it sets its own.
    setColour (juce::TextButton::buttonOnColourId, Palette::surface);
    setColour (juce::TextButton::textColourOffId, Palette::strong);
    setColour (juce::TextButton::textColourOnId, Palette::strong);
    setColour (juce::ToggleButton::textColourId, Palette::text);
    setColour (juce::ToggleButton::tickColourId, Palette::strong);
    setColour (juce::ToggleButton::tickDisabledColourId, Palette::muted);
}

LookAndFeel::~LookAndFeel() = default;

juce::Colour LookAndFeel::getAccentColour() const
{
    return InstanceAccent::colourForHue (accentHueSource ? accentHueSource() : fallbackAccentHue);
}

juce::Colour LookAndFeel::accentFor (juce::Component& component)
{
    // getLookAndFeel searches up through the parents and ends at JUCE's default, so the cast fails
    // for a component that is not under this kit's look and feel.
    if (auto* lookAndFeel = dynamic_cast<LookAndFeel*> (&component.getLookAndFeel()))
        return lookAndFeel->getAccentColour();

    return Palette::iconHover;
}

void LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                        bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    auto colour = backgroundColour;

    // JUCE reports a pressed button as highlighted too, so the pressed state has to be tested
    // first.
    if (shouldDrawButtonAsDown)
        colour = colour.brighter (0.35f);
    else if (shouldDrawButtonAsHighlighted)
        colour = colour.brighter (0.2f);

    g.setColour (colour);
    g.fillRoundedRectangle (button.getLocalBounds().toFloat(), 3.0f);
}

juce::Font LookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    // The kerning factor is a proportion of the font height: 0.12 of 11 adds about 1.3 pixels per
    // character. The button's height plays no part.
    return Fonts::regular (11.0f).withExtraKerningFactor (0.12f);
}

void LookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool shouldDrawButtonAsHighlighted,
                                    bool)
{
    const int width = button.getWidth();
    const int height = button.getHeight();
    const auto h = (float) height;

    // The box sits centred in a square as wide as the button is high. At height 25 each side loses
    // 7, leaving an 11 pixel box, and the tick inside is half as wide.
    const auto box = juce::Rectangle<float> (0.0f, 0.0f, h, h).reduced (0.28f * h);
    g.setColour (shouldDrawButtonAsHighlighted ? Palette::surface.brighter (0.2f) : Palette::surface);
    g.fillRoundedRectangle (box, 2.0f);

    if (button.getToggleState())
    {
        g.setColour (button.findColour (juce::ToggleButton::tickColourId));
        g.fillRoundedRectangle (box.reduced (0.25f * box.getWidth()), 1.0f);
    }

    g.setColour (shouldDrawButtonAsHighlighted ? Palette::strong
                                               : button.findColour (juce::ToggleButton::textColourId));
    g.setFont (Fonts::regular (11.0f).withExtraKerningFactor (0.12f));
    // Text starts where the box's square ends; the lower limit of 0 covers a button narrower than
    // it is high.
    g.drawText (button.getButtonText(), juce::Rectangle<int> (height, 0, juce::jmax (width - height, 0), height),
                juce::Justification::centredLeft, true);
}

void LookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int, int)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
}

juce::Font LookAndFeel::getPopupMenuFont()
{
    return Fonts::regular (13.0f);
}

void LookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto body = box.findColour (juce::ComboBox::backgroundColourId);
    // Passing true counts the child components as well: the text label covers much of the box, and
    // the highlight would otherwise vanish over it.
    g.setColour (box.isMouseOver (true) ? body.brighter (0.2f) : body);
    g.fillRoundedRectangle (juce::Rectangle<int> (width, height).toFloat(), 3.0f);

    const auto side = (float) juce::jmin (width, height);
    // The arrow is centred in a square at the right end. A box 24 high, and at least as wide, gets
    // an arrow area of about 5.8 pixels a side.
    const auto arrow =
        juce::Rectangle<float> ((float) width - side, 0.0f, side, (float) height).reduced (0.38f * (float) height);

    juce::Path triangle;
    triangle.addTriangle (arrow.getX(), arrow.getY() + 0.25f * arrow.getHeight(), arrow.getRight(),
                          arrow.getY() + 0.25f * arrow.getHeight(), arrow.getCentreX(),
                          arrow.getY() + 0.85f * arrow.getHeight());
    g.setColour (box.findColour (juce::ComboBox::arrowColourId));
    g.fillPath (triangle);
}

juce::Font LookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return Fonts::regular (12.0f);
}

void LookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label stops where the arrow's square begins: in a 120 by 24 box it runs from 8 to 96.
    label.setBounds (8, 0, box.getWidth() - box.getHeight() - 8, box.getHeight());
    label.setFont (Fonts::regular (12.0f));
}

juce::Font LookAndFeel::getLabelFont (juce::Label&)
{
    // The same height is returned for each label, whatever font the label itself holds.
    return Fonts::regular (15.0f);
}

void LookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                    float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    // A margin of 4 pixels is kept on each side, and tiny bounds give radius 0 instead of a
    // negative one. At 64 by 64, r is 28, the arc radius about 24.6 and the stroke 3; the stroke
    // thickens only once r exceeds 40.
    const auto w = (float) juce::jmax (width - 8, 0);
    const auto h = (float) juce::jmax (height - 8, 0);
    const auto cx = (float) x + 4.0f + w / 2.0f;
    const auto cy = (float) y + 4.0f + h / 2.0f;
    const auto r = juce::jmin (w, h) / 2.0f;
    const auto arcRadius = 0.88f * r;
    const juce::PathStrokeType stroke (juce::jmax (0.075f * r, 3.0f), juce::PathStrokeType::curved,
                                       juce::PathStrokeType::rounded);

    // isEnabled() is false as well when an ancestor is disabled.
    auto valueColour = slider.isEnabled() ? Palette::text : Palette::muted;

    if (auto* knob = dynamic_cast<Knob*> (&slider))
    {
        // A lock overrides both the enabled colour and the hover fade. Otherwise the fade amount
        // moves the colour from its resting shade at 0 to the accent at 1.
        if (knob->isLocked())
            valueColour = Palette::muted.withAlpha ((juce::uint8) 0x99);
        else
            valueColour = valueColour.interpolatedWith (getAccentColour(), knob->hover.amount);

        // A knob's position is recomputed from its current value, replacing the argument; other
        // sliders keep the position JUCE passed in.
        sliderPos = (float) knob->valueToProportionOfLength (knob->getValue());
    }

    juce::Path track;
    track.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, rotaryStartAngle, rotaryEndAngle, true);
    g.setColour (Palette::surface);
    g.strokePath (track, stroke);

    const auto angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    const bool bipolar = slider.getProperties().getWithDefault ("bipolar", false);
    // A bipolar slider fills from the middle of its range. With angles from 1.2π to 2.8π and
    // position 0.25, the angle is 1.6π and the origin 2π, so the arc covers 1.6π to 2π.
    const auto origin = bipolar ? (rotaryStartAngle + rotaryEndAngle) / 2.0f : rotaryStartAngle;

    g.setColour (valueColour);

    // At the origin there is no value to show, so only the track and pointer are drawn. The
    // tolerance is in radians.
    if (std::abs (angle - origin) > 0.001f)
    {
        juce::Path value;
        // The angle can lie on either side of a bipolar origin, so the ends are put in ascending
        // order.
        value.addCentredArc (cx, cy, arcRadius, arcRadius, 0.0f, juce::jmin (angle, origin), juce::jmax (angle, origin),
                             true);
        g.strokePath (value, stroke);
    }

    const auto sinA = std::sin (angle);
    const auto cosA = std::cos (angle);
    juce::Path pointer;
    // Angles run clockwise from twelve o'clock and y grows downwards, hence sine for x and minus
    // cosine for y. The pointer ends at 0.66 r, clear of the arc at 0.88 r.
    pointer.startNewSubPath (cx + 0.3f * r * sinA, cy - 0.3f * r * cosA);
    pointer.lineTo (cx + 0.66f * r * sinA, cy - 0.66f * r * cosA);
    g.strokePath (pointer, stroke);
}

juce::Label* LookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    // JUCE's version builds the label and applies the slider's text box colours, leaving only font
    // and alignment to set. The slider that asked for it takes ownership.
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);
    label->setFont (Fonts::regular (15.0f));
    label->setJustificationType (juce::Justification::centred);
    return label;
}

juce::TextLayout LookAndFeel::layoutTooltip (const juce::String& text) const
{
    juce::AttributedString string;
    string.setJustification (juce::Justification::centredLeft);
    string.setWordWrap (juce::AttributedString::byWord);
    string.setLineSpacing (2.0f);
    string.append (text, Fonts::regular (12.0f), Palette::text);

    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (string, 230.0f);
    return layout;
}

juce::Rectangle<int> LookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                    juce::Rectangle<int> parentArea)
{
    const auto layout = layoutTooltip (tipText);
    // Rounding up keeps the last fraction of a pixel of text. The 16 and 10 are the padding of 8
    // at each side and 5 above and below that drawTooltip uses.
    const auto w = (int) std::ceil (layout.getWidth()) + 16;
    const auto h = (int) std::ceil (layout.getHeight()) + 10;

    auto x = screenPos.x + 12;
    // Flips to the pointer's left when the right side lacks room: with the pointer at 720, width
    // 117 and a right edge of 800, x becomes 599.
    if (screenPos.x + 12 + w > parentArea.getRight())
        x = screenPos.x - w - 4;

    auto y = screenPos.y + 18;
    // Moves above the pointer when fewer than 2 pixels would remain below the tip.
    if (screenPos.y + 20 + h > parentArea.getBottom())
        y = screenPos.y - h - 6;

    // After a flip the tip may still cross the left or top edge; this moves it inside, shrinking
    // it if it is larger than the area.
    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

void LookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.fillAll (Palette::surface.brighter (0.12f));
    layoutTooltip (text).draw (
        g, juce::Rectangle<int> (8, 5, juce::jmax (width - 16, 0), juce::jmax (height - 10, 0)).toFloat());
}

void LookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool isMouseDragging)
{
    g.setColour (isMouseOver || isMouseDragging ? Palette::text : Palette::surface.brighter (0.3f));

    const auto width = (float) w;
    const auto height = (float) h;

    // Each line cuts the bottom-right corner diagonally, shorter as f grows: at 20 by 20, 0.35
    // joins (7, 20) to (20, 7).
    for (const auto f : { 0.35f, 0.65f, 0.95f })
        g.drawLine (width * f, height, width, height * f, 1.0f);
}
} // namespace velmor
