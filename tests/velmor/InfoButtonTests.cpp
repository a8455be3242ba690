/*
 * Tests InfoButton's click area and its hover look without a window, by handing it synthetic mouse
 * events and painting it into an image. A click is decided on release, from the position of the
 * mouseUp event. Entering starts the hover fade, which is stepped by hand to its end before the
 * button is painted again and its pixels are compared with the accent.
 */
#include "KitTestSupport.h"
#include "velmor/InfoButton.h"
#include "velmor/LookAndFeel.h"

#include <gtest/gtest.h>

namespace velmor
{
namespace
{
using test::mouseEvent;

TEST (InfoButton, FiresOnlyWhenReleasedInside)
{
    InfoButton button;
    button.setBounds (0, 0, 17, 17);
    int clicks = 0;
    button.onClick = [&clicks] { ++clicks; };

    // The right and bottom edges lie outside: in a button 17 wide, x = 16.9 still clicks and x =
    // 17.0 does not. The press itself is inside in all cases, so the release alone makes the
    // difference.
    const std::pair<juce::Point<float>, int> releases[] = {
        { { 8.0f, 8.0f }, 1 },  { { 0.0f, 0.0f }, 1 },  { { 16.9f, 16.9f }, 1 },
        { { 17.0f, 8.0f }, 0 }, { { 8.0f, -1.0f }, 0 }, { { 40.0f, 40.0f }, 0 },
    };

    for (const auto& [position, expected] : releases)
    {
        clicks = 0;
        button.mouseDown (mouseEvent (button, { 8.0f, 8.0f }));
        button.mouseUp (mouseEvent (button, position));
        EXPECT_EQ (clicks, expected) << position.toString();
    }

    // Without a callback a click does nothing.
    button.onClick = nullptr;
    // Calling an empty std::function throws, so this line fails the test if the button does not
    // check for one.
    button.mouseUp (mouseEvent (button, { 8.0f, 8.0f }));
}

TEST (InfoButton, HoverFadesTowardsTheAccent)
{
    LookAndFeel lookAndFeel;
    lookAndFeel.accentHueSource = [] { return 2.0f / 3.0f; };
    InfoButton button;
    button.setLookAndFeel (&lookAndFeel);
    button.setBounds (0, 0, 40, 40);

    EXPECT_EQ (button.getTitle(), "About");
    EXPECT_TRUE (button.getMouseCursor() == juce::MouseCursor::PointingHandCursor);

    const auto accent = juce::Colour (0xff5a5af2);
    // At rest nothing may be near the accent; otherwise the count after the fade would prove
    // nothing.
    EXPECT_EQ (test::countPixelsNear (test::paintToImage (button, Palette::background), accent, 12), 0);
    EXPECT_GT (test::countPixelsNear (test::paintToImage (button, Palette::background), Palette::icon, 12), 20);

    button.mouseEnter (mouseEvent (button, { 20.0f, 20.0f }));
    while (button.hover.isTimerRunning())
        button.hover.timerCallback();

    const auto lit = test::paintToImage (button, Palette::background);
    EXPECT_GT (test::countPixelsNear (lit, accent, 12), 20);
    // The fade replaces the resting colour completely; a partial blend would leave neither colour
    // within the tolerance.
    EXPECT_EQ (test::countPixelsNear (lit, Palette::icon, 12), 0);

    // The question mark is centred in the circle: the bounding box of what is drawn inside it.
    juce::Rectangle<int> glyph;
    // Columns and rows 8 to 31 of the 40-pixel button leave out the ring, which would otherwise
    // stretch the box to the whole circle and make it look centred whatever the glyph did.
    for (int y = 8; y < 32; ++y)
        for (int x = 8; x < 32; ++x)
            if (! test::coloursClose (lit.getPixelAt (x, y), Palette::background, 40))
                glyph = glyph.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : glyph.getUnion ({ x, y, 1, 1 });

    EXPECT_GT (glyph.getHeight(), 12) << "0.6 of the size is about 24 units of font height";
    // The centre of a 40-pixel button is 20; the 1.5 pixels of play allow for the glyph shapes of
    // different system fonts.
    EXPECT_NEAR (glyph.toFloat().getCentreX(), 20.0f, 1.5f);
    EXPECT_NEAR (glyph.toFloat().getCentreY(), 20.0f, 1.5f);

    button.mouseExit (mouseEvent (button, { 60.0f, 60.0f }));
    EXPECT_FALSE (button.hover.hovered);

    button.setLookAndFeel (nullptr);
}
} // namespace
} // namespace velmor
