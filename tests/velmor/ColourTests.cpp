/*
 * Pins down the kit's colours as exact ARGB values and checks that its two font styles produce
 * visible glyphs. The accent is followed through three layers: colourForHue turns a hue into a
 * colour, getAccentColour picks the hue from accentHueSource or else fallbackAccentHue, and
 * accentFor finds the look and feel through a component. Randomly drawn hues are checked for range
 * and spread, because their values cannot be known in advance. The last colour test compares the
 * widget colours with Palette, so a palette change needs no edit there except where a literal is
 * written out.
 */
#include "velmor/LookAndFeel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace velmor
{
namespace
{
// One row of the table below; expression is only printed on failure, to tell which row broke.
struct ColourCase
{
    const char* expression;
    juce::Colour actual;
    juce::uint32 expected;
};

// The derived colours the kit draws with and the accent rule's examples, as reviewers can check them.
TEST (Colours, DerivedColoursAndAccentExamples)
{
    // Two rows worked through: alpha 0.6 is 0.6 * 255 = 153, or 0x99. Hue 0.25 is 1.5 sixths of
    // the colour circle, half-way from yellow to green, so red lies midway between the accent's
    // high channel 0xf2 (242) and its low channel 0x5a (90): 166, or 0xa6. The cast on 0x80
    // selects the 8-bit overload of withAlpha; a plain int would be ambiguous between that and the
    // float one.
    const ColourCase cases[] = {
        { "surface brighter 0.12", Palette::surface.brighter (0.12f), 0xff3d3e40 },
        { "surface brighter 0.2", Palette::surface.brighter (0.2f), 0xff4a4b4d },
        { "surface brighter 0.25", Palette::surface.brighter (0.25f), 0xff515254 },
        { "surface brighter 0.3", Palette::surface.brighter (0.3f), 0xff58585b },
        { "surface brighter 0.35", Palette::surface.brighter (0.35f), 0xff5e5f61 },
        { "muted alpha 0x80", Palette::muted.withAlpha ((juce::uint8) 0x80), 0x806f7078 },
        { "muted alpha 0.6", Palette::muted.withAlpha (0.6f), 0x996f7078 },
        { "accent h = 0", InstanceAccent::colourForHue (0.0f), 0xfff25a5a },
        { "accent h = 0.25", InstanceAccent::colourForHue (0.25f), 0xffa6f25a },
        { "accent h = 1/3", InstanceAccent::colourForHue (1.0f / 3.0f), 0xff5af25a },
        { "accent h = 2/3", InstanceAccent::colourForHue (2.0f / 3.0f), 0xff5a5af2 },
        { "accent h = 1.0 wraps to 0", InstanceAccent::colourForHue (1.0f), 0xfff25a5a },
        { "accent h = -0.75 wraps to 0.25", InstanceAccent::colourForHue (-0.75f), 0xffa6f25a },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.actual.getARGB(), c.expected) << c.expression << " gives " << c.actual.toDisplayString (true);
}

TEST (Colours, AccentOfNonFiniteHueIsTheAccentOfZero)
{
    // Taken from the function itself, so this test holds even if the accent's saturation or
    // brightness is changed.
    const auto zero = InstanceAccent::colourForHue (0.0f).getARGB();
    EXPECT_EQ (InstanceAccent::colourForHue (std::nanf ("")).getARGB(), zero);
    // Infinity has no fractional part to wrap to: subtracting its floor gives NaN. It therefore
    // needs the same treatment as NaN, not just the wrapping that turns -0.75 into 0.25.
    EXPECT_EQ (InstanceAccent::colourForHue (INFINITY).getARGB(), zero);
}

TEST (Colours, RandomHuesAreWholeDegrees)
{
    std::set<int> degrees;

    // A given degree is missed by all draws with probability (359/360)^2000, about 0.004, so one
    // or two of the 360 are expected to be absent. The bound of 340 leaves ample room for chance.
    for (int i = 0; i < 2000; ++i)
    {
        const float hue = InstanceAccent::randomHue();
        const float scaled = hue * 360.0f;
        ASSERT_GE (hue, 0.0f);
        // 1.0 is excluded because it wraps to the same accent as 0, which would make that colour
        // twice as likely.
        ASSERT_LT (hue, 1.0f);
        ASSERT_NEAR (scaled, std::round (scaled), 1.0e-3f) << hue;
        // Rounded, not truncated: a degree that comes back as 358.9999 after the float division
        // and multiplication must count as 359.
        degrees.insert ((int) std::round (scaled));
    }

    // Uniform over 360 values: 2000 draws leave almost none unseen.
    EXPECT_GT (degrees.size(), 340u);
}

TEST (Colours, AccentComesFromTheSourceOrTheFallbackHue)
{
    LookAndFeel lookAndFeel;
    // No accentHueSource is set yet, so this hue decides the colour.
    lookAndFeel.fallbackAccentHue = 2.0f / 3.0f;
    EXPECT_EQ (lookAndFeel.getAccentColour().getARGB(), 0xff5a5af2u);

    float hue = 0.0f;
    // The source wins over the fallback even when it returns 0, which is a real hue and not a sign
    // for "unset". Capturing by reference lets the assignment below reach the look and feel
    // without setting the source again.
    lookAndFeel.accentHueSource = [&hue] { return hue; };
    EXPECT_EQ (lookAndFeel.getAccentColour().getARGB(), 0xfff25a5au);

    // Read afresh at every use: a new hue shows at the next paint.
    hue = 1.0f / 3.0f;
    EXPECT_EQ (lookAndFeel.getAccentColour().getARGB(), 0xff5af25au);

    juce::Component component;
    component.setLookAndFeel (&lookAndFeel);
    EXPECT_EQ (LookAndFeel::accentFor (component).getARGB(), 0xff5af25au);
    component.setLookAndFeel (nullptr);

    juce::LookAndFeel_V4 otherLookAndFeel;
    component.setLookAndFeel (&otherLookAndFeel);
    // A look and feel from outside the kit has no accent hue, so a fixed palette colour stands in.
    EXPECT_EQ (LookAndFeel::accentFor (component), Palette::iconHover);
    // otherLookAndFeel is declared after component and is destroyed first, so the component has to
    // let go of it here.
    component.setLookAndFeel (nullptr);
}

TEST (Colours, LookAndFeelSetsTheKitsWidgetColours)
{
    LookAndFeel lookAndFeel;
    const auto transparent = juce::Colour (0x00000000);
    // Palette::muted at alpha 0x80, the same value as in the derived colours above.
    const auto highlight = juce::Colour (0x806f7078);

    const std::pair<int, juce::Colour> settings[] = {
        { juce::ResizableWindow::backgroundColourId, Palette::background },
        { juce::Slider::textBoxTextColourId, Palette::strong },
        { juce::Slider::textBoxBackgroundColourId, transparent },
        { juce::Slider::textBoxOutlineColourId, transparent },
        { juce::Slider::textBoxHighlightColourId, highlight },
        { juce::Label::textColourId, Palette::text },
        { juce::Label::outlineWhenEditingColourId, transparent },
        { juce::TextEditor::textColourId, Palette::strong },
        { juce::TextEditor::backgroundColourId, Palette::surface },
        { juce::TextEditor::outlineColourId, transparent },
        { juce::TextEditor::focusedOutlineColourId, Palette::muted },
        { juce::TextEditor::highlightColourId, highlight },
        { juce::CaretComponent::caretColourId, Palette::strong },
        { juce::ComboBox::backgroundColourId, Palette::surface },
        { juce::ComboBox::textColourId, Palette::text },
        { juce::ComboBox::outlineColourId, transparent },
        { juce::ComboBox::focusedOutlineColourId, Palette::muted },
        { juce::ComboBox::arrowColourId, Palette::muted },
        { juce::PopupMenu::backgroundColourId, Palette::surface },
        { juce::PopupMenu::textColourId, Palette::text },
        { juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff515254) },
        { juce::PopupMenu::highlightedTextColourId, Palette::strong },
        { juce::TextButton::buttonColourId, Palette::surface },
        { juce::TextButton::buttonOnColourId, Palette::surface },
        { juce::TextButton::textColourOffId, Palette::strong },
        { juce::TextButton::textColourOnId, Palette::strong },
        { juce::ToggleButton::textColourId, Palette::text },
        { juce::ToggleButton::tickColourId, Palette::strong },
        { juce::ToggleButton::tickDisabledColourId, Palette::muted },
    };

    for (const auto& [id, colour] : settings)
        EXPECT_EQ (lookAndFeel.findColour (id).getARGB(), colour.getARGB()) << "colour id 0x" << std::hex << id;

    // Everything else keeps LookAndFeel_V4's default scheme.
    juce::LookAndFeel_V4 plain;
    // One id the kit leaves alone, as a sample.
    EXPECT_EQ (lookAndFeel.findColour (juce::TooltipWindow::textColourId),
               plain.findColour (juce::TooltipWindow::textColourId));
}

// No typeface is embedded: the system's default sans-serif must render, in both styles.
TEST (Fonts, RegularAndMediumRenderText)
{
    for (const auto& font : { Fonts::regular (12.0f), Fonts::medium (12.0f) })
    {
        // Laying out and outlining the text exercises the real typeface. The glyph count alone
        // would not show a font whose outlines are empty; the path's width does.
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, "Medium?", 0.0f, 0.0f);
        juce::Path path;
        glyphs.createPath (path);

        EXPECT_EQ (glyphs.getNumGlyphs(), 7) << font.getTypefaceStyle();
        EXPECT_GT (path.getBounds().getWidth(), 20.0f) << font.getTypefaceStyle();
        EXPECT_NEAR (font.getHeight(), 12.0f, 1.0e-4f);
    }

    EXPECT_EQ (Fonts::medium (12.0f).getTypefaceStyle(), "Medium");
    EXPECT_EQ (Fonts::regular (12.0f).getTypefaceStyle(), "Regular");
}
} // namespace
} // namespace velmor
