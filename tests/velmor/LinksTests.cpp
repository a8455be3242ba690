/*
 * Tests the two text links and the width helper. Both links fade their text towards the accent
 * while hovered and act on a release inside their bounds, but they differ afterwards: WebLink
 * launches its address and stays lit, while TextLink calls onClick and drops its highlight at
 * once. The launch function is replaced in the test, and the fades are stepped by hand, so neither
 * a browser nor a running timer is involved.
 */
#include "velmor/Links.h"
#include "velmor/LookAndFeel.h"

#include "KitTestSupport.h"

#include <gtest/gtest.h>

namespace
{
void fadeFully (const velmor::HoverFade& fade)
{
    for (int tick = 0; tick < 20 && fade.isTimerRunning(); ++tick)
        const_cast<velmor::HoverFade&> (fade).timerCallback();
}
} // namespace

TEST (WebLink, ShowsTheAddressWithoutSchemeOrTrailingSlashes)
{
    // The text shown starts after the first "://" and loses all its slashes at the end, not just
    // one.
    const std::pair<const char*, const char*> cases[] = {
        { "https://velmorhesk.com/undulor", "velmorhesk.com/undulor" },
        { "https://velmorhesk.com/undulor///", "velmorhesk.com/undulor" },
        { "http://velmorhesk.com/", "velmorhesk.com" },
        { "ftp://host/a://b/", "host/a://b" }, // only the first separator counts
        { "velmorhesk.com/undulor", "" },      // no scheme: nothing to show
        { "https://", "" },
        { "", "" },
    };

    for (const auto& [url, shown] : cases)
        EXPECT_EQ (velmor::WebLink::shownAddress (url), juce::String (shown)) << url;
}

TEST (WebLink, AReleaseInsideLaunchesTheAddressOnceAndOutsideNothing)
{
    struct Case
    {
        float x, y;
        bool launches;
    };

    // Right and bottom edges are outside: with a width of 100, x = 99.9 launches and x = 100 does
    // not.
    const Case cases[] = {
        { 50.0f, 10.0f, true },   { 0.0f, 0.0f, true },    { 99.9f, 19.9f, true },
        { 100.0f, 10.0f, false }, { 50.0f, 20.0f, false }, { -1.0f, 10.0f, false },
    };

    for (const auto& c : cases)
    {
        velmor::WebLink link ("https://velmorhesk.com/undulor");
        link.setSize (100, 20);
        juce::StringArray launched;
        // Collects the addresses in a list, so a second launch from one release would show as an
        // extra entry.
        link.launch = [&] (const juce::URL& url) { launched.add (url.toString (true)); };

        // Sent even for positions outside, so that all cases begin hovered and the last check can
        // tell whether the release changed that.
        link.mouseEnter (velmor::test::mouseEvent (link, { c.x, c.y }));
        link.mouseUp (velmor::test::mouseEvent (link, { c.x, c.y }));

        EXPECT_EQ (launched, c.launches ? juce::StringArray ("https://velmorhesk.com/undulor") : juce::StringArray())
            << c.x << ", " << c.y;
        EXPECT_TRUE (link.getHover().hovered); // the highlight ends when the pointer leaves, not here
    }
}

TEST (TextLink, AReleaseInsideEndsTheHighlightAndCallsOnClick)
{
    struct Case
    {
        float x, y;
        bool hasCallback;
        bool clicks;
    };

    // The last row is a release inside with no callback: there is no click, and the highlight
    // stays as it was.
    const Case cases[] = {
        { 30.0f, 10.0f, true, true },  { 0.0f, 0.0f, true, true },     { 60.0f, 10.0f, true, false },
        { 30.0f, 20.0f, true, false }, { 30.0f, 10.0f, false, false },
    };

    for (const auto& c : cases)
    {
        velmor::TextLink link ("Licenses");
        link.setSize (60, 20);
        int clicks = 0;

        if (c.hasCallback)
            link.onClick = [&] { ++clicks; };

        link.mouseEnter (velmor::test::mouseEvent (link, { c.x, c.y }));
        // Fully lit before the release, so the amount below is either exactly 1, untouched, or
        // exactly 0, reset without a fade.
        fadeFully (link.getHover());
        link.mouseUp (velmor::test::mouseEvent (link, { c.x, c.y }));

        EXPECT_EQ (clicks, c.clicks ? 1 : 0) << c.x << ", " << c.y;
        EXPECT_EQ (link.getHover().amount, c.clicks ? 0.0f : 1.0f);
        EXPECT_EQ (link.getHover().hovered, ! c.clicks);
    }
}

TEST (Links, FadeTowardsTheAccentOfTheKitLookAndFeelOrIconHoverElsewhere)
{
    velmor::LookAndFeel kitLookAndFeel;
    kitLookAndFeel.accentHueSource = [] { return 1.0f / 3.0f; };
    juce::LookAndFeel_V4 otherLookAndFeel;

    struct Case
    {
        const char* name;
        juce::LookAndFeel* lookAndFeel;
        juce::Colour expected;
    };

    const Case cases[] = {
        { "kit look and feel", &kitLookAndFeel, juce::Colour (0xff5af25a) },
        { "any other", &otherLookAndFeel, velmor::Palette::iconHover },
    };

    for (const auto& c : cases)
    {
        velmor::TextLink text ("Licenses");
        velmor::WebLink web ("https://velmorhesk.com/undulor");

        // The casts give both pointers the same type, which the braced list needs.
        for (auto* link : { static_cast<juce::Component*> (&text), static_cast<juce::Component*> (&web) })
        {
            link->setLookAndFeel (c.lookAndFeel);
            link->setSize (200, 20);

            // At twice the size, 200 by 20 becomes 400 by 40, and the letter strokes are thick
            // enough to have fully covered pixels. The brightest of these shows the text's true
            // colour, free of the blended edges.
            const auto resting = velmor::test::brightestIn (velmor::test::paintAt (*link, 2.0f), { 0, 0, 400, 40 });
            EXPECT_TRUE (velmor::test::closeTo (resting, velmor::Palette::text, 3)) << c.name;

            link->mouseEnter (velmor::test::mouseEvent (*link, { 10, 10 }));
            // getHover belongs to the link classes and not to Component, so the pointer decides
            // which one to ask.
            fadeFully (link == &text ? text.getHover() : web.getHover());

            const auto lit = velmor::test::brightestIn (velmor::test::paintAt (*link, 2.0f), { 0, 0, 400, 40 });
            EXPECT_TRUE (velmor::test::closeTo (lit, c.expected, 3)) << c.name << ": " << lit.toDisplayString (true);

            link->setLookAndFeel (nullptr);
        }
    }
}

TEST (Links, PointTheCursorAndNameThemselvesForAccessibility)
{
    velmor::TextLink text ("Back");
    velmor::WebLink web ("https://velmorhesk.com/undulor/");

    EXPECT_TRUE (text.getMouseCursor() == juce::MouseCursor::PointingHandCursor);
    EXPECT_TRUE (web.getMouseCursor() == juce::MouseCursor::PointingHandCursor);
    EXPECT_EQ (text.getTitle(), "Back");
    EXPECT_EQ (web.getTitle(), "https://velmorhesk.com/undulor/"); // the full address, not the shown one
}

TEST (Links, SingleLineWidthIsZeroForEmptyTextAndGrowsWithTheText)
{
    const auto font = velmor::Fonts::regular (13.0f);
    EXPECT_EQ (velmor::singleLineWidth (font, {}), 0.0f);

    const auto one = velmor::singleLineWidth (font, "Licenses");
    const auto two = velmor::singleLineWidth (font, "Licenses Licenses");
    // Wide limits, because the system font and so the exact width vary between machines.
    EXPECT_GT (one, 20.0f);
    EXPECT_LT (one, 120.0f);
    // Two words and the space between them are wider than twice one word; wrapped text would
    // measure only about as wide as a single word.
    EXPECT_GT (two, 2.0f * one); // never wrapped onto a second line
}
