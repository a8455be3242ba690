/*
 * Checks an editor that keeps its panel at a fixed 680 x 460 design size and scales it with a
 * transform, and the badge that reports the scale after a size change. The fixture owns a small
 * processor and the editor built on it. Tests change the size either through dragTo, which applies
 * the constrainer, or with setSize, which does not. Time is simulated: tick calls the badge's
 * timer callback directly, so holding and fading are counted in ticks and need no message loop.
 */
#include "velmor/ScaledEditor.h"

#include "KitTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using velmor::test::ParameterHolder;

/** What the scaled editor needs of a processor: an accent hue. */
struct HueProcessor : ParameterHolder
{
    std::atomic<float> accentHue { 0.0f };
};

/** A panel that sizes itself to the design and counts the presses that reach it. */
struct CountingPanel : juce::Component
{
    explicit CountingPanel (HueProcessor&)
    {
        setSize (680, 460);
    }

    void mouseDown (const juce::MouseEvent&) override
    {
        ++presses;
    }

    std::function<void()> onResetSize;
    int presses = 0;
};

using Editor = velmor::ScaledEditor<CountingPanel, HueProcessor>;

// Building both signs from their code points keeps the expected text independent of the source
// file's encoding.
const juce::String dot = juce::String::charToString (0x00b7);
const juce::String times = juce::String::charToString (0x00d7);

// badgeText (75, 510, 345) gives "75 %", the dot with two spaces on each side, then the two sizes
// with the multiplication sign between them.
juce::String badgeText (int percent, int width, int height)
{
    return juce::String (percent) + " %  " + dot + "  " + juce::String (width) + " " + times + " " +
           juce::String (height);
}

class ScaledEditor : public ::testing::Test
{
protected:
    /** Resizes as the corner resizer does: through the editor's constrainer. */
    void dragTo (int width, int height)
    {
        // Keeping the position and changing the size moves only the right and bottom edges, as a
        // drag of the bottom-right corner would.
        editor.setBoundsConstrained (editor.getBounds().withSize (width, height));
    }

    void tick (int count)
    {
        for (int i = 0; i < count; ++i)
            editor.getBadge().timerCallback();
    }

    // The editor is constructed from the processor, so the processor must be declared first; it is
    // then also destroyed last.
    HueProcessor processor;
    Editor editor { processor };
};

TEST_F (ScaledEditor, OpensAtTheDesignSizeWithoutABadge)
{
    EXPECT_EQ (editor.getWidth(), 680);
    EXPECT_EQ (editor.getHeight(), 460);
    EXPECT_TRUE (editor.getPanel().isVisible());
    EXPECT_EQ (editor.getPanel().getParentComponent(), &editor);
    EXPECT_TRUE (editor.getPanel().getTransform().isIdentity());

    auto& badge = editor.getBadge();
    EXPECT_FALSE (badge.isVisible());
    EXPECT_FALSE (badge.isTimerRunning());
    EXPECT_EQ (badge.getText(), badgeText (100, 680, 460)); // laid out, just not shown
    EXPECT_EQ (badge.getParentComponent(), &editor);
    EXPECT_GT (editor.getIndexOfChildComponent (&badge), editor.getIndexOfChildComponent (&editor.getPanel()));
    EXPECT_TRUE (editor.isResizable());
}

TEST_F (ScaledEditor, ResizesWithinLimitsAtTheDesignAspectRatio)
{
    struct Case
    {
        int askedWidth, askedHeight;
        int width, height;
    };

    // The order matters, because each request starts from the size the previous case left. The
    // last one keeps the width of 1020 and changes only the height, from 690 to 460, so the ratio
    // brings the width to 460 * 680 / 460 = 680. The limits are 0.75 and 2 times the design size.
    const Case cases[] = {
        { 100, 100, 510, 345 },    // minimum
        { 5000, 5000, 1360, 920 }, // maximum
        { 1020, 690, 1020, 690 },  // 1.5 times
        { 1020, 460, 680, 460 },   // only the bottom edge moved: the width follows the height
    };

    for (const auto& c : cases)
    {
        dragTo (c.askedWidth, c.askedHeight);
        EXPECT_EQ (editor.getWidth(), c.width) << c.askedWidth << " x " << c.askedHeight;
        EXPECT_EQ (editor.getHeight(), c.height) << c.askedWidth << " x " << c.askedHeight;
    }

    auto* constrainer = editor.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 510);
    EXPECT_EQ (constrainer->getMinimumHeight(), 345);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1360);
    EXPECT_EQ (constrainer->getMaximumHeight(), 920);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 680.0 / 460.0);
}

TEST_F (ScaledEditor, ScalesThePanelInsteadOfResizingIt)
{
    for (const int width : { 510, 681, 1020, 1360 })
    {
        // A width of 681 gives a height of 460.68, rounded to 461. The scale is still expected to
        // be exactly 681 / 680, so it must come from the width and not from the rounded height.
        editor.setSize (width, juce::roundToInt (width / Editor::aspectRatio));
        const float scale = (float) width / 680.0f;
        EXPECT_EQ (editor.getPanel().getBounds(), juce::Rectangle<int> (0, 0, 680, 460)) << width;
        EXPECT_EQ (editor.getPanel().getTransform(), juce::AffineTransform::scale (scale)) << width;
    }
}

TEST_F (ScaledEditor, BadgeReportsScaleAndPixels)
{
    struct Case
    {
        int width, height;
        juce::String text;
    };

    // Each size differs from the one before. Setting a size the component already has triggers no
    // resize, so 680 x 460 could not come first: the editor opens at that size with the badge
    // hidden.
    const Case cases[] = {
        { 510, 345, badgeText (75, 510, 345) },
        { 680, 460, badgeText (100, 680, 460) },
        { 681, 461, badgeText (100, 681, 461) }, // 100.15 % is rounded
        { 1360, 920, badgeText (200, 1360, 920) },
    };

    auto& badge = editor.getBadge();

    for (const auto& c : cases)
    {
        editor.setSize (c.width, c.height);
        EXPECT_EQ (badge.getText(), c.text);
        EXPECT_TRUE (badge.isVisible());

        // In window pixels, whatever the scale: 22 high, right edge 22 and bottom 6 inside the
        // window, 8 pixels of room on either side of the text.
        const auto textWidth = velmor::Fonts::regular (12.0f).getStringWidthFloat (c.text);
        EXPECT_EQ (badge.getHeight(), 22);
        EXPECT_EQ (badge.getRight(), c.width - 22);
        EXPECT_EQ (badge.getBottom(), c.height - 6);
        // The tolerance of 1 leaves room for rounding the measured text width to whole pixels.
        EXPECT_NEAR ((float) badge.getWidth(), textWidth + 16.0f, 1.0f);
    }
}

TEST_F (ScaledEditor, BadgeHoldsForASecondThenFadesOverNineTicks)
{
    auto& badge = editor.getBadge();
    dragTo (900, 609);
    ASSERT_TRUE (badge.isVisible());
    EXPECT_TRUE (badge.isTimerRunning());
    EXPECT_EQ (badge.getTimerInterval(), 33); // 30 Hz

    tick (29);
    dragTo (1000, 677); // another change restarts the hold
    // The hold lasts 30 ticks. Without a restart these would make 59 ticks since the first change,
    // well past the 39 that hold and fade take together, and the badge would be gone.
    tick (30);
    EXPECT_FLOAT_EQ (badge.getAlpha(), 1.0f);
    EXPECT_TRUE (badge.isVisible());

    // Each tick takes off one ninth: 8/9 after the first, 1/9 after the eighth. The ninth reaches
    // zero, and the badge must then hide itself and stop its timer.
    for (int step = 1; step <= 9; ++step)
    {
        tick (1);
        EXPECT_NEAR (badge.getAlpha(), 1.0f - (float) step / 9.0f, 1.0e-5f) << "fade tick " << step;
        EXPECT_EQ (badge.isVisible(), step < 9) << "fade tick " << step;
    }

    EXPECT_FALSE (badge.isTimerRunning());
}

TEST_F (ScaledEditor, ResetShowsTheBadgeAtOneHundredPercent)
{
    auto& badge = editor.getBadge();
    // The editor is expected to have installed this callback in the panel; calling an empty
    // std::function would throw.
    ASSERT_TRUE (editor.getPanel().onResetSize);

    // Already at the design size: the size stays, the badge still shows.
    editor.getPanel().onResetSize();
    EXPECT_TRUE (badge.isVisible());
    EXPECT_EQ (badge.getText(), badgeText (100, 680, 460));

    dragTo (1360, 920);
    // 39 ticks are enough to hide the badge, and the rest must leave it hidden. The alpha has now
    // reached 0, so the check for 1 below shows that a reset restores it.
    tick (60);
    ASSERT_FALSE (badge.isVisible());

    editor.getPanel().onResetSize();
    EXPECT_EQ (editor.getBounds().getWidth(), 680);
    EXPECT_EQ (editor.getBounds().getHeight(), 460);
    EXPECT_TRUE (editor.getPanel().getTransform().isIdentity());
    EXPECT_TRUE (badge.isVisible());
    EXPECT_FLOAT_EQ (badge.getAlpha(), 1.0f);
    EXPECT_EQ (badge.getText(), badgeText (100, 680, 460));
}

TEST_F (ScaledEditor, ClicksPassThroughTheBadge)
{
    dragTo (1020, 690);
    auto& badge = editor.getBadge();
    ASSERT_TRUE (badge.isVisible());

    const auto centre = badge.getBounds().getCentre();
    // getComponentAt finds nothing in a component that is not visible, so the editor has to be
    // shown first. The badge's bounds are relative to the editor, so their centre can be passed on
    // unchanged.
    editor.setVisible (true);
    EXPECT_EQ (editor.getComponentAt (centre), &editor.getPanel());
    // Both start as true, so the checks pass only if the call has written false into them.
    bool self = true, children = true;
    badge.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
}

TEST_F (ScaledEditor, BadgePaintsItsBodyAndFadesWithIt)
{
    dragTo (1020, 690);
    auto& badge = editor.getBadge();
    const auto body = velmor::Palette::surface.brighter (0.15f);

    auto image = velmor::test::paintToImage (badge, juce::Colours::black);
    // (3, 2) is inside the badge but left of its text, which has 8 pixels of room on either side.
    EXPECT_TRUE (velmor::test::pixelIs (image, 3, 2, body));

    tick (30 + 4); // hold, then four ninths faded
    image = velmor::test::paintToImage (badge, juce::Colours::black);
    // Four of nine steps leave an alpha of 5/9, so over black the pixel is five ninths of the way
    // to the body colour.
    EXPECT_TRUE (velmor::test::pixelIs (image, 3, 2, juce::Colours::black.interpolatedWith (body, 5.0f / 9.0f)));
}

// The hue is stored after the editor has been built and nobody is notified, so the look and feel
// must read it from the processor when asked. The second half goes through the panel, which finds
// the same look and feel; a hue of 2/3 is blue.
TEST_F (ScaledEditor, AccentFollowsTheProcessorsHue)
{
    processor.accentHue.store (0.25f);
    EXPECT_EQ (editor.getKitLookAndFeel().getAccentColour(), velmor::InstanceAccent::colourForHue (0.25f));
    EXPECT_EQ (&editor.getPanel().getLookAndFeel(), &editor.getKitLookAndFeel());

    processor.accentHue.store (2.0f / 3.0f);
    EXPECT_EQ (velmor::LookAndFeel::accentFor (editor.getPanel()), juce::Colour (0xff5a5af2));
}
} // namespace
