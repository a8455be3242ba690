/*
 * Checks where tooltips are placed and which pixels LookAndFeel paints for tooltips, buttons, the
 * corner resizer and rotary sliders. The drawing tests render into an off-screen image and compare
 * chosen pixels with expected colours, so the sample points must follow the proportions used by
 * the drawing code. Widget cases are a table of deferred draw calls that share one button and one
 * toggle. Rotary cases use RotaryFixture, whose knob inherits the look and feel from its parent,
 * while onArc and onPointer turn an angle from angleAt into the pixel to sample.
 */
#include "KitTestSupport.h"
#include "velmor/Knob.h"
#include "velmor/LookAndFeel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace velmor
{
namespace
{
using test::paintToImage;
using test::pixelIs;

//==============================================================================
// Tooltips

struct TooltipCase
{
    const char* name;
    juce::Point<int> screenPos;
    bool expectLeft;  // opens to the left of the pointer
    bool expectAbove; // opens above the pointer
};

TEST (Tooltip, OpensAwayFromTheRightAndBottomEdges)
{
    LookAndFeel lookAndFeel;
    const juce::String tip = "Not available in this mode";
    const auto layout = lookAndFeel.layoutTooltip (tip);
    // The text size is rounded up before the padding is added: a text 100.2 wide gives 101 + 16 =
    // 117.
    const int w = (int) std::ceil (layout.getWidth()) + 16;
    const int h = (int) std::ceil (layout.getHeight()) + 10;
    const juce::Rectangle<int> area (0, 0, 800, 600);

    // An empty layout would leave only the padding, and the cases below would then describe a tip
    // without text.
    ASSERT_GT (w, 16);
    ASSERT_GT (h, 10);

    // The right-hand check uses the tip's left gap of 12, the bottom check a margin of 20 although
    // the tip opens 18 below the pointer.
    const TooltipCase cases[] = {
        { "middle", { 300, 300 }, false, false },
        { "right edge just fits", { 800 - 12 - w, 300 }, false, false },
        { "right edge one past", { 800 - 12 - w + 1, 300 }, true, false },
        { "bottom margin just fits", { 300, 600 - 20 - h }, false, false },
        { "bottom margin one past", { 300, 600 - 20 - h + 1 }, false, true },
        { "bottom-right corner", { 790, 590 }, true, true },
    };

    for (const auto& c : cases)
    {
        const auto bounds = lookAndFeel.getTooltipBounds (tip, c.screenPos, area);
        // At x = 800 - 12 - w the tip ends exactly at 800 and stays on the right; one pixel
        // further it would end at 801, so it flips and ends 4 left of the pointer. At y = 600 - 20
        // - h it stays below and ends at 598; one pixel further it flips and ends 6 above the
        // pointer.
        const int expectedX = c.expectLeft ? c.screenPos.x - w - 4 : c.screenPos.x + 12;
        const int expectedY = c.expectAbove ? c.screenPos.y - h - 6 : c.screenPos.y + 18;
        EXPECT_EQ (bounds, juce::Rectangle<int> (expectedX, expectedY, w, h)) << c.name;
    }
}

TEST (Tooltip, LongTipsWrapAndOversizeTipsShrinkToTheArea)
{
    LookAndFeel lookAndFeel;
    const juce::String longTip = "Abrupt waveforms would click in this mode, so they are not offered here; "
                                 "choose a smooth one or switch the mode to use them again.";
    const auto bounds = lookAndFeel.getTooltipBounds (longTip, { 100, 100 }, { 0, 0, 1000, 1000 });
    const auto oneLine = lookAndFeel.getTooltipBounds ("Short", { 100, 100 }, { 0, 0, 1000, 1000 });

    // The text wraps at 230, and 16 is the horizontal padding. The next check takes the 10 of
    // vertical padding off the short tip to get the height of one line, then asks for more than
    // two of them.
    EXPECT_LE (bounds.getWidth(), 230 + 16);
    EXPECT_GT (bounds.getHeight(), 2 * (oneLine.getHeight() - 10));

    // The wrapped tip is larger than this area in both directions, so the result must be the area
    // itself, including its offset of (50, 60).
    const juce::Rectangle<int> tiny (50, 60, 40, 20);
    EXPECT_EQ (lookAndFeel.getTooltipBounds (longTip, { 60, 70 }, tiny), tiny);
}

TEST (Tooltip, DrawsOnTheRaisedSurfaceWithoutOutline)
{
    LookAndFeel lookAndFeel;
    // The image starts fully transparent, so a matching pixel must have been painted by
    // drawTooltip. The two opposite corners would differ if the tip had an outline or rounded
    // corners; (110, 15) lies to the right of the short text.
    juce::Image image (juce::Image::ARGB, 120, 30, true);
    {
        juce::Graphics g (image);
        lookAndFeel.drawTooltip (g, "Tip", 120, 30);
    }

    const auto fill = juce::Colour (0xff3d3e40);
    EXPECT_TRUE (pixelIs (image, 0, 0, fill, 0));
    EXPECT_TRUE (pixelIs (image, 119, 29, fill, 0));
    EXPECT_TRUE (pixelIs (image, 110, 15, fill, 0));
    // The text starts 8 in from the left.
    EXPECT_GT (test::countPixelsNear (image, Palette::text, 40), 0);
}

//==============================================================================
// Buttons and the corner resizer, drawn at 4x so that thin strokes cover whole pixels

TEST (WidgetDrawing, ColoursFollowTheWidgetsState)
{
    LookAndFeel lookAndFeel;
    juce::TextButton textButton;
    juce::ToggleButton toggle;
    toggle.setLookAndFeel (&lookAndFeel);
    toggle.setBounds (0, 0, 100, 20);

    using Draw = std::function<void (juce::Graphics&)>;
    struct Case
    {
        const char* name;
        Draw draw;
        juce::Point<int> at; // in unscaled units
        juce::Colour expected;
    };

    textButton.setBounds (0, 0, 40, 20);
    auto button = [&] (bool highlighted, bool down) -> Draw
    {
        // The two flags are captured by value because they are parameters of the outer lambda and
        // are gone by the time the draw runs. The widgets and the look and feel outlive the table,
        // so references to them are enough.
        return [&, highlighted, down] (juce::Graphics& g)
        { lookAndFeel.drawButtonBackground (g, textButton, Palette::surface, highlighted, down); };
    };
    auto toggleButton = [&] (bool on, bool highlighted) -> Draw
    {
        return [&, on, highlighted] (juce::Graphics& g)
        {
            // The state is set when the case is drawn, not when the table is built: the cases
            // share one toggle, and a state set earlier would be overwritten by the entries after
            // it.
            toggle.setToggleState (on, juce::dontSendNotification);
            lookAndFeel.drawToggleButton (g, toggle, highlighted, false);
        };
    };
    auto resizer = [&] (bool over, bool dragging) -> Draw
    { return [&, over, dragging] (juce::Graphics& g) { lookAndFeel.drawCornerResizer (g, 20, 20, over, dragging); }; };

    // The toggle's box spans 5.6 to 14.4 of its 20-unit height; the tick 7.8 to 12.2.
    // The resizer's middle stroke runs from (13, 20) to (20, 13).
    const Case cases[] = {
        { "button at rest", button (false, false), { 20, 10 }, Palette::surface },
        { "button highlighted", button (true, false), { 20, 10 }, juce::Colour (0xff4a4b4d) },
        { "button down", button (false, true), { 20, 10 }, juce::Colour (0xff5e5f61) },
        { "button down and highlighted", button (true, true), { 20, 10 }, juce::Colour (0xff5e5f61) },
        { "toggle off: box", toggleButton (false, false), { 10, 10 }, Palette::surface },
        { "toggle off, highlighted: box", toggleButton (false, true), { 10, 10 }, juce::Colour (0xff4a4b4d) },
        { "toggle on: tick", toggleButton (true, false), { 10, 10 }, Palette::strong },
        { "toggle on: box rim", toggleButton (true, false), { 6, 10 }, Palette::surface },
        { "toggle: nothing outside the box", toggleButton (true, true), { 2, 10 }, Palette::background },
        { "resizer at rest", resizer (false, false), { 16, 16 }, juce::Colour (0xff58585b) },
        { "resizer under the mouse", resizer (true, false), { 16, 16 }, Palette::text },
        { "resizer dragged", resizer (false, true), { 16, 16 }, Palette::text },
    };

    for (const auto& c : cases)
    {
        // 400 x 80 pixels hold 100 x 20 units at 4x. A new image for each case keeps one drawing
        // from showing through in the next.
        juce::Image image (juce::Image::ARGB, 400, 80, true);
        {
            juce::Graphics g (image);
            g.fillAll (Palette::background);
            g.addTransform (juce::AffineTransform::scale (4.0f));
            c.draw (g);
        }

        // Samples near the middle of the 4 x 4 block that covers one unit. For the resizer, (16,
        // 16) becomes pixel (66, 66), or 16.5 units, which is on the stroke because x + y = 33 all
        // along it. For the rim, x = 6 becomes 6.5 units, between the box edge at 5.6 and the tick
        // at 7.8.
        EXPECT_TRUE (pixelIs (image, c.at.x * 4 + 2, c.at.y * 4 + 2, c.expected)) << c.name;
    }

    toggle.setLookAndFeel (nullptr);
}

//==============================================================================
// Rotary sliders

// A 100 x 100 rotary slider: centre (50, 50), r = 46, arc radius 40.48; JUCE's default angles run
// from 1.2 pi to 2.8 pi, so the middle of the range is straight up.
constexpr float startAngle = juce::MathConstants<float>::pi * 1.2f;
constexpr float endAngle = juce::MathConstants<float>::pi * 2.8f;

// Angles run clockwise from straight up, hence sine for x and minus cosine for y. The floor picks
// the pixel that contains the point: proportion 0.25 is 1.6 pi, which gives (11.5, 37.49) and so
// pixel (11, 37).
juce::Point<int> onArc (float angle)
{
    const float radius = 0.88f * 46.0f;
    return { (int) std::floor (50.0f + radius * std::sin (angle)),
             (int) std::floor (50.0f - radius * std::cos (angle)) };
}

// Same conversion at radius 22.08, well inside the arc, where only the pointer is drawn over the
// background. Straight up this is y = 27.92, so row 27.
juce::Point<int> onPointer (float angle)
{
    const float radius = 0.48f * 46.0f;
    return { (int) std::floor (50.0f + radius * std::sin (angle)),
             (int) std::floor (50.0f - radius * std::cos (angle)) };
}

float angleAt (float proportion)
{
    return startAngle + proportion * (endAngle - startAngle);
}

// A range of 0 to 1 makes the value equal to its proportion of the sweep, so value 0.75 ends at
// angleAt (0.75). Without a text box the dial has the full 100 x 100 bounds, which puts its centre
// at the (50, 50) used by onArc and onPointer.
template <typename SliderType>
void setUpRotary (SliderType& slider, double value)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setRange (0.0, 1.0);
    slider.setValue (value, juce::dontSendNotification);
    slider.setBounds (0, 0, 100, 100);
}

// The look and feel is declared before the components that use it, so it is destroyed after them.
// The hue source is pinned to 0 to make the accent the constant stored here. The knob starts at
// 1.0, with its value arc over the whole sweep.
struct RotaryFixture : ::testing::Test
{
    RotaryFixture()
    {
        lookAndFeel.accentHueSource = [] { return 0.0f; };
        parent.setLookAndFeel (&lookAndFeel);
        parent.setBounds (0, 0, 100, 100);
        parent.addAndMakeVisible (knob);
        setUpRotary (knob, 1.0);
    }

    ~RotaryFixture() override
    {
        parent.removeAllChildren();
        parent.setLookAndFeel (nullptr);
    }

    juce::Image paintKnob()
    {
        return paintToImage (knob, Palette::background);
    }

    const juce::Colour accent { 0xfff25a5a };
    LookAndFeel lookAndFeel;
    juce::Component parent;
    Knob knob;
};

TEST_F (RotaryFixture, BipolarKnobDrawsItsArcFromTheMiddle)
{
    knob.getProperties().set ("bipolar", true);

    struct Case
    {
        double value;
        float sampledProportion;
        bool expectValueArc;
    };

    // A bipolar arc covers the span between 0.5 and the value. For 0.75 that is 0.5 to 0.75, so
    // 0.6 shows the value colour and 0.4 still shows the track.
    const Case cases[] = {
        { 0.5, 0.25f, false },                       // at the middle: no arc either side
        { 0.5, 0.75f, false }, { 0.75, 0.6f, true }, // right of the middle
        { 0.75, 0.4f, false },                       // nothing on the left
        { 0.25, 0.4f, true },                        // left of the middle
        { 0.25, 0.6f, false },
    };

    for (const auto& c : cases)
    {
        knob.setValue (c.value, juce::dontSendNotification);
        const auto image = paintKnob();
        const auto p = onArc (angleAt (c.sampledProportion));
        EXPECT_TRUE (pixelIs (image, p.x, p.y, c.expectValueArc ? Palette::text : Palette::surface))
            << "value " << c.value << " sampled at " << c.sampledProportion;
    }

    // The pointer is still drawn at the middle.
    knob.setValue (0.5, juce::dontSendNotification);
    const auto pointer = onPointer (angleAt (0.5f));
    EXPECT_TRUE (pixelIs (paintKnob(), pointer.x, pointer.y, Palette::text));
}

// Without the property the same value fills 0 to 0.5, so the sample at 0.25 is lit and the one at
// 0.75 is bare track.
TEST_F (RotaryFixture, UnipolarKnobAtTheMiddleDrawsItsArcFromTheStart)
{
    knob.setValue (0.5, juce::dontSendNotification);
    const auto image = paintKnob();
    const auto left = onArc (angleAt (0.25f));
    const auto right = onArc (angleAt (0.75f));
    EXPECT_TRUE (pixelIs (image, left.x, left.y, Palette::text));
    EXPECT_TRUE (pixelIs (image, right.x, right.y, Palette::surface));
}

TEST_F (RotaryFixture, ValueColourFollowsHoverLockAndEnablement)
{
    struct Case
    {
        const char* name;
        bool locked;
        bool parentEnabled;
        float hoverAmount;
        juce::Colour expected;
    };

    // The locked value arc is translucent over the track.
    const auto lockedColour = Palette::surface.overlaidWith (juce::Colour (0x996f7078));

    const Case cases[] = {
        { "at rest", false, true, 0.0f, Palette::text },
        { "hovered", false, true, 1.0f, accent },
        { "half-way", false, true, 0.5f, Palette::text.interpolatedWith (accent, 0.5f) },
        { "locked, hover ignored", true, true, 1.0f, lockedColour },
        { "parent disabled", false, false, 0.0f, Palette::muted },
    };

    for (const auto& c : cases)
    {
        // The cases share one knob, so each sets all three inputs; otherwise a lock or a disabled
        // parent would carry over into the next case.
        knob.setLocked (c.locked);
        parent.setEnabled (c.parentEnabled);
        knob.hover.amount = c.hoverAmount;
        // Only the parent is switched, so this confirms that the knob counts as disabled through
        // it.
        ASSERT_TRUE (knob.isEnabled() == c.parentEnabled);

        const auto image = paintKnob();
        const auto arc = onArc (angleAt (0.5f));
        const auto pointer = onPointer (angleAt (1.0f));
        EXPECT_TRUE (pixelIs (image, arc.x, arc.y, c.expected)) << c.name << " (value arc)";
        // The pointer lies over the background and the arc over the track, so the same translucent
        // lock colour blends to two different results. With the value at 1.0 the pointer stands at
        // the end of the sweep, while the arc is sampled half-way along.
        EXPECT_TRUE (pixelIs (image, pointer.x, pointer.y,
                              c.locked ? Palette::background.overlaidWith (juce::Colour (0x996f7078)) : c.expected))
            << c.name << " (pointer)";
    }
}

TEST_F (RotaryFixture, PlainSliderNeverShowsTheAccent)
{
    juce::Slider plain;
    parent.addAndMakeVisible (plain);
    setUpRotary (plain, 1.0);
    // With this property and the value 0.9 the arc runs from 0.5 to 0.9, so the sample at 0.7 is
    // on it.
    plain.getProperties().set ("bipolar", true);

    plain.setValue (0.9, juce::dontSendNotification);
    const auto plainImage = paintToImage (plain, Palette::background);
    EXPECT_EQ (test::countPixelsNear (plainImage, accent, 40), 0);
    const auto arc = onArc (angleAt (0.7f));
    EXPECT_TRUE (pixelIs (plainImage, arc.x, arc.y, Palette::text));

    // The same scan finds the accent on a hovered knob.
    knob.hover.amount = 1.0f;
    EXPECT_GT (test::countPixelsNear (paintKnob(), accent, 40), 50);
}

} // namespace
} // namespace velmor
