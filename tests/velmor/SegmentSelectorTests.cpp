/*
 * Drives a SegmentSelector bound to a parameter by calling its mouse handlers directly and by
 * rendering it to an image. The fixture holds the parameters, the selector and the list of indices
 * that onChange reports, so a test can compare parameter, selection and notifications after a
 * step. The painting tests extend it with a painter that fills a small square, which lets single
 * pixels tell the pill from the content colour. Apart from the geometry test, which lays out its
 * own selector, the coordinates rest on the fixture's bounds, segment width and gap, so changing
 * one of those shifts the expected points.
 */
#include "KitTestSupport.h"
#include "velmor/LookAndFeel.h"
#include "velmor/SegmentSelector.h"

#include <gtest/gtest.h>

#include <thread>

namespace velmor
{
namespace
{
using test::mouseEvent;
using test::pixelIs;

const juce::StringArray fiveLabels { "A", "B", "C", "D", "E" };

struct SelectorFixture : ::testing::Test
{
    SelectorFixture()
    {
        processor.addParameter (choice = new juce::AudioParameterChoice ({ "wave", 1 }, "Wave", fiveLabels, 0));
        processor.addParameter (other = new juce::AudioParameterChoice ({ "other", 1 }, "Other", fiveLabels, 2));
        // The range reaches below 0 and above 4, the last segment, so this parameter can deliver
        // values that no segment stands for.
        processor.addParameter (index = new juce::AudioParameterFloat (
                                    { "index", 1 }, "Index", juce::NormalisableRange<float> (-3.0f, 10.0f), 0.0f));
        selector = std::make_unique<SegmentSelector> (*choice, fiveLabels, 30, 4);
        selector->setLookAndFeel (&lookAndFeel);
        selector->setBounds (0, 0, 200, 40);
        // Set after construction, so the value delivered while the selector is being built is not
        // in the list and tests start with it empty.
        selector->onChange = [this] (int i) { changes.push_back (i); };
        // A fixed hue makes the accent colour predictable for the pixel checks.
        lookAndFeel.accentHueSource = [] { return 0.0f; };
    }

    ~SelectorFixture() override
    {
        // Detaches the look-and-feel while both objects still exist, as JUCE requires before a
        // LookAndFeel is destroyed.
        selector->setLookAndFeel (nullptr);
    }

    // Row of five 30-wide segments with gaps of 4 in 200 x 40: x0 = 17, top = 7.
    static juce::Point<float> centreOf (int segment)
    {
        // Segment 3, for example, starts at 17 + 34 * 3 = 119 and has its centre at x = 134; y =
        // 20 is the middle of the 26-high row that starts at 7.
        return { 17.0f + 34.0f * (float) segment + 15.0f, 20.0f };
    }

    void press (int segment)
    {
        // Calls the handler straight away, with no mouseMove before it, so a press does not depend
        // on hover state.
        selector->mouseDown (mouseEvent (*selector, centreOf (segment)));
    }

    void setChoice (int value)
    {
        // The host side speaks in normalised values: with five choices, index 3 becomes 3 / 4 =
        // 0.75.
        choice->setValueNotifyingHost (choice->convertTo0to1 ((float) value));
    }

    // Declared before the selector, as the parameters' holder is, so both are destroyed after the
    // selector that refers to them.
    LookAndFeel lookAndFeel;
    test::ParameterHolder processor;
    juce::AudioParameterChoice* choice = nullptr;
    juce::AudioParameterChoice* other = nullptr;
    juce::AudioParameterFloat* index = nullptr;
    std::unique_ptr<SegmentSelector> selector;
    // Indices in the order onChange reported them; repeats are kept, since several tests count the
    // calls.
    std::vector<int> changes;
};

TEST (SegmentGeometry, RowIsCentredAndGapsHitNothing)
{
    test::ParameterHolder processor;
    auto* parameter = new juce::AudioParameterChoice ({ "p", 1 }, "P", { "X", "Y", "Z" }, 0);
    processor.addParameter (parameter);
    SegmentSelector selector (*parameter, { "X", "Y", "Z" }, 44, 4);

    // One component size with the left edge and top expected for the row; the top can be negative
    // when the component is lower than the row.
    struct Case
    {
        int width, height;
        int expectedX0, expectedTop;
    };

    // x0 = (W + gap - n * (width + gap)) / 2, truncated towards zero.
    const Case sizes[] = {
        { 200, 40, 30, 7 },
        { 201, 41, 30, 7 },
        { 100, 26, -20, 0 },
        { 101, 20, -19, -3 }, // -39 / 2 truncates to -19, not -20
    };

    for (const auto& c : sizes)
    {
        // For 200 wide, x0 is (204 - 3 * 48) / 2 = 30, and at 201 the half pixel is dropped,
        // giving 30 again. The top follows the same way from the row height of 26: (41 - 26) / 2
        // gives 7.
        selector.setSize (c.width, c.height);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (selector.getSegmentBounds (i),
                       juce::Rectangle<int> (c.expectedX0 + 48 * i, c.expectedTop, 44, 26))
                << c.width << " x " << c.height << ", segment " << i;
    }

    selector.setSize (200, 40);
    // The edges are half open: segment 0 covers x from 30 up to but not including 74 and y from 7
    // up to but not including 33. So 73.9 hits it, while 74.0 already lies in the gap.
    const std::pair<juce::Point<float>, int> hits[] = {
        { { 30.0f, 7.0f }, 0 },  { { 73.9f, 32.9f }, 0 },  { { 74.0f, 20.0f }, -1 },  { { 77.9f, 20.0f }, -1 },
        { { 78.0f, 20.0f }, 1 }, { { 169.9f, 20.0f }, 2 }, { { 170.0f, 20.0f }, -1 }, { { 29.9f, 20.0f }, -1 },
        { { 50.0f, 6.9f }, -1 }, { { 50.0f, 33.0f }, -1 },
    };

    for (const auto& [point, expected] : hits)
        EXPECT_EQ (selector.getSegmentAt (point), expected) << point.toString();

    // Narrower than its row: the outer segments are clipped, the inner ones still hit.
    selector.setSize (100, 26);
    // The row now starts at -20, so the segments cover -20 to 24, 28 to 72 and 76 to 120, and x =
    // 25 falls in the first gap.
    EXPECT_EQ (selector.getSegmentAt ({ 0.0f, 10.0f }), 0);
    EXPECT_EQ (selector.getSegmentAt ({ 50.0f, 10.0f }), 1);
    EXPECT_EQ (selector.getSegmentAt ({ 99.0f, 10.0f }), 2);
    EXPECT_EQ (selector.getSegmentAt ({ 25.0f, 10.0f }), -1);
}

TEST_F (SelectorFixture, ArrivingValuesAreRoundedAndClamped)
{
    selector->setParameter (*index);

    const std::pair<float, int> cases[] = {
        { 2.6f, 3 }, { 2.4f, 2 }, { 4.0f, 4 }, { 9.5f, 4 }, { -0.4f, 0 }, { -2.0f, 0 }, { 1.0f, 1 },
    };

    for (const auto& [value, expected] : cases)
    {
        // Drops the notification of the previous case, and before the first case the one from
        // setParameter, so the comparison below proves exactly one call per value.
        changes.clear();
        index->setValueNotifyingHost (index->convertTo0to1 (value));
        EXPECT_EQ (selector->selectedIndex, expected) << value;
        // Going from 4.0 to 9.5 leaves the index at 4 and still has to call onChange: a changed
        // parameter value is reported even when it maps to the same segment.
        EXPECT_EQ (changes, std::vector<int> { expected }) << value;
    }
}

TEST_F (SelectorFixture, EveryBindingDeliversTheValue)
{
    EXPECT_EQ (selector->selectedIndex, 0);

    selector->setParameter (*choice);
    selector->setParameter (*choice);
    EXPECT_EQ (changes, (std::vector<int> { 0, 0 })) << "rebinding with the same value still calls onChange";

    selector->setParameter (*other);
    // The second parameter was created with index 2 as its default, so binding alone moves the
    // selection.
    EXPECT_EQ (selector->selectedIndex, 2);
    EXPECT_EQ (changes.back(), 2);

    // The earlier binding is gone.
    changes.clear();
    // Changes the parameter that was bound first; a listener left on it would show up as a call or
    // a moved selection.
    setChoice (4);
    EXPECT_TRUE (changes.empty());
    EXPECT_EQ (selector->selectedIndex, 2);
}

TEST_F (SelectorFixture, PressSendsOneCompleteGesture)
{
    test::GestureRecorder host (*choice);

    press (3);
    // A host needs the value enclosed by begin and end to record it as one edit; index 3 of 0 to 4
    // is sent as 0.750.
    EXPECT_EQ (host.events, (std::vector<std::string> { "begin", "value 0.750", "end" }));
    EXPECT_EQ (choice->getIndex(), 3);
    EXPECT_EQ (selector->selectedIndex, 3);
    EXPECT_EQ (changes, std::vector<int> { 3 });

    host.events.clear();
    // Pressing the segment that is already selected must not open a gesture, nor must the two
    // presses that miss the row.
    press (3);
    selector->mouseDown (mouseEvent (*selector, { 17.0f + 30.0f + 1.0f, 20.0f })); // gap after segment 0
    selector->mouseDown (mouseEvent (*selector, { 100.0f, 2.0f }));                // above the row
    EXPECT_TRUE (host.events.empty());
    EXPECT_EQ (choice->getIndex(), 3);
}

TEST_F (SelectorFixture, HoverLightsTheSegmentUnderThePointer)
{
    selector->mouseMove (mouseEvent (*selector, centreOf (1)));
    EXPECT_EQ (selector->getHoveredIndex(), 1);

    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (selector->getFade (i).hovered, i == 1) << i;

    // x = 83 lies between segment 1, which ends at 81, and segment 2, which starts at 85; a gap
    // counts as no segment.
    selector->mouseMove (mouseEvent (*selector, { 17.0f + 64.0f + 2.0f, 20.0f })); // the gap after segment 1
    EXPECT_EQ (selector->getHoveredIndex(), -1);
    EXPECT_FALSE (selector->getFade (1).hovered);

    selector->mouseMove (mouseEvent (*selector, centreOf (4)));
    selector->mouseExit (mouseEvent (*selector, { 250.0f, 20.0f }));
    EXPECT_EQ (selector->getHoveredIndex(), -1);
    EXPECT_FALSE (selector->getFade (4).hovered);
    EXPECT_TRUE (selector->getTooltip().isEmpty());
}

TEST_F (SelectorFixture, DisabledSegmentExplainsItselfAndCannotBeChosen)
{
    test::GestureRecorder host (*choice);
    selector->disabledTooltip = "Not in this mode";
    int disabledClicks = 0;
    selector->onDisabledClick = [&disabledClicks] (const juce::MouseEvent&) { ++disabledClicks; };

    // Disabling a highlighted segment drops its highlight at once.
    selector->mouseMove (mouseEvent (*selector, centreOf (2)));
    // Steps the fade by hand, since no message loop runs here to fire the timer.
    selector->getFade (2).timerCallback();
    // Makes sure there is a highlight to lose; otherwise the zero checked below would prove
    // nothing.
    ASSERT_GT (selector->getFade (2).amount, 0.0f);
    selector->setDisabled (2, true);
    EXPECT_EQ (selector->getFade (2).amount, 0.0f);
    EXPECT_FALSE (selector->getFade (2).isTimerRunning());

    // Going to segment 3 and back makes the pointer enter segment 2 anew, now that it is disabled.
    selector->mouseMove (mouseEvent (*selector, centreOf (3)));
    selector->mouseMove (mouseEvent (*selector, centreOf (2)));
    EXPECT_FALSE (selector->getFade (2).hovered) << "a disabled segment does not light up";
    EXPECT_EQ (selector->getTooltip(), "Not in this mode");

    press (2);
    EXPECT_EQ (disabledClicks, 1);
    EXPECT_TRUE (host.events.empty());
    EXPECT_EQ (choice->getIndex(), 0);

    selector->mouseMove (mouseEvent (*selector, centreOf (1)));
    // The tooltip follows the hovered segment, so it empties on an enabled one although
    // disabledTooltip is still set.
    EXPECT_TRUE (selector->getTooltip().isEmpty());

    // Without a callback a press on it does nothing at all.
    selector->onDisabledClick = nullptr;
    press (2);
    EXPECT_TRUE (host.events.empty());

    // Out-of-range indices are ignored.
    selector->setDisabled (5, true);
    selector->setDisabled (-1, true);
    EXPECT_FALSE (selector->isDisabled (5));
}

TEST_F (SelectorFixture, CursorIsTheArrowOnlyWhileEverySegmentIsDisabled)
{
    EXPECT_TRUE (selector->getMouseCursor() == juce::MouseCursor::PointingHandCursor);

    for (int i = 0; i < 5; ++i)
    {
        // Checked before segment i is disabled, so the last round sees four disabled segments and
        // still expects the hand.
        EXPECT_TRUE (selector->getMouseCursor() == juce::MouseCursor::PointingHandCursor) << i;
        selector->setDisabled (i, true);
    }

    EXPECT_TRUE (selector->getMouseCursor() == juce::MouseCursor::NormalCursor);

    selector->setDisabled (3, false);
    EXPECT_TRUE (selector->getMouseCursor() == juce::MouseCursor::PointingHandCursor);
}

// The painter fills the middle of each segment with the colour the selector chose for it.
struct PaintedSelectorFixture : SelectorFixture
{
    PaintedSelectorFixture()
    {
        selector->painter = [this] (juce::Graphics& g, int segment, juce::Rectangle<float> area)
        {
            painted.push_back (segment);
            // Uses the colour already set on the graphics context. At 6 x 6 the square leaves the
            // pill visible around it.
            g.fillRect (area.withSizeKeepingCentre (6.0f, 6.0f));
        };
    }

    juce::Image paint()
    {
        // Keeps the list to the segments drawn by this one pass.
        painted.clear();
        return test::paintToImage (*selector, Palette::background);
    }

    static juce::Point<int> pillEdge (int segment)
    {
        // Two pixels inside the left edge at mid height, clear of the painter's square: for
        // segment 4 this is x = 155, while the square starts at 165.
        return { 17 + 34 * segment + 2, 20 };
    }

    static juce::Point<int> middle (int segment)
    {
        return centreOf (segment).toInt();
    }

    std::vector<int> painted;
};

TEST_F (PaintedSelectorFixture, SelectedSegmentSitsOnThePill)
{
    setChoice (4);
    const auto image = paint();
    EXPECT_EQ (painted, (std::vector<int> { 0, 1, 2, 3, 4 }));

    for (int i = 0; i < 5; ++i)
    {
        // The edge pixel shows whether a pill is drawn, the middle pixel which content colour was
        // set.
        EXPECT_TRUE (pixelIs (image, pillEdge (i).x, pillEdge (i).y, i == 4 ? Palette::surface : Palette::background))
            << i;
        EXPECT_TRUE (pixelIs (image, middle (i).x, middle (i).y, i == 4 ? Palette::strong : Palette::muted)) << i;
    }
}

TEST_F (PaintedSelectorFixture, SubstituteIsDrawnAsSelectedAndPressingItSelectsIt)
{
    setChoice (4);
    selector->substituteIndex = 0;
    const auto image = paint();

    EXPECT_TRUE (pixelIs (image, pillEdge (0).x, pillEdge (0).y, Palette::surface));
    EXPECT_TRUE (pixelIs (image, middle (0).x, middle (0).y, Palette::strong));
    EXPECT_TRUE (pixelIs (image, pillEdge (4).x, pillEdge (4).y, Palette::background));
    EXPECT_TRUE (pixelIs (image, middle (4).x, middle (4).y, Palette::muted));

    test::GestureRecorder host (*choice);
    // Segment 0 looks selected but selectedIndex is still 4, so the press must count as a change
    // and send its gesture.
    press (0);
    EXPECT_EQ (host.events, (std::vector<std::string> { "begin", "value 0.000", "end" }));
    EXPECT_EQ (selector->selectedIndex, 0);
}

TEST_F (PaintedSelectorFixture, DisabledAndHoveredSegmentColours)
{
    const auto accent = juce::Colour (0xfff25a5a);
    setChoice (1);
    selector->setDisabled (1, true);
    selector->setDisabled (3, true);
    // Setting the amounts directly fixes the fades at their end and at half way without any timer
    // steps.
    selector->getFade (2).amount = 1.0f;
    selector->getFade (0).amount = 0.5f;
    const auto image = paint();

    // The alpha of 0x66 is 102 / 255, so the expected colour is 40% of the grey over the
    // background.
    const auto faded = Palette::background.overlaidWith (juce::Colour (0x666f7078));
    // Segment 1 is the selected one here, so this shows that being disabled takes precedence over
    // being selected.
    EXPECT_TRUE (pixelIs (image, pillEdge (1).x, pillEdge (1).y, Palette::background)) << "no pill when disabled";
    EXPECT_TRUE (pixelIs (image, middle (1).x, middle (1).y, faded));
    EXPECT_TRUE (pixelIs (image, middle (3).x, middle (3).y, faded));
    EXPECT_TRUE (pixelIs (image, middle (2).x, middle (2).y, accent));
    EXPECT_TRUE (pixelIs (image, middle (0).x, middle (0).y, Palette::muted.interpolatedWith (accent, 0.5f)));
}

TEST_F (SelectorFixture, LabelsAreDrawnWithoutAPainter)
{
    setChoice (2);
    const auto image = test::paintToImage (*selector, Palette::background);
    const auto segment = selector->getSegmentBounds (2);
    // Glyph edges are blended with what lies behind them, so the test counts pixels near the
    // strong colour instead of probing one. Segment 0 is unselected and must have none.
    EXPECT_GT (test::countPixelsNear (image.getClippedImage (segment), Palette::strong, 30), 0);
    EXPECT_EQ (test::countPixelsNear (image.getClippedImage (selector->getSegmentBounds (0)), Palette::strong, 30), 0);
}

TEST_F (SelectorFixture, ValueSetOnAnotherThreadArrivesOnTheMessageThread)
{
    changes.clear();
    std::thread host ([this] { choice->setValueNotifyingHost (choice->convertTo0to1 (3.0f)); });
    host.join();
    // The thread has finished, so the parameter already holds 3; the selector must still show 0
    // until the message thread handles the update.
    EXPECT_EQ (selector->selectedIndex, 0);

    test::dispatchPendingMessages();
    EXPECT_EQ (selector->selectedIndex, 3);
    EXPECT_EQ (changes, std::vector<int> { 3 });
}
} // namespace
} // namespace velmor
