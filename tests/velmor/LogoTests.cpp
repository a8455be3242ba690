#include "velmor/Logo.h"
#include "velmor/LookAndFeel.h"

#include "KitTestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using velmor::Logo;

std::unique_ptr<Logo> logoFrom (const juce::String& svgBody, juce::Colour colour = velmor::Palette::text)
{
    const auto document =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" height=\"100\">" + svgBody + "</svg>";
    const auto utf8 = document.toStdString();
    return std::make_unique<Logo> (colour, utf8.data(), utf8.size());
}

juce::String rect (float x, float y, float w, float h)
{
    return "M" + juce::String (x) + " " + juce::String (y) + " L" + juce::String (x + w) + " " + juce::String (y) +
           " L" + juce::String (x + w) + " " + juce::String (y + h) + " L" + juce::String (x) + " " +
           juce::String (y + h) + " Z ";
}

juce::String path (const juce::String& data)
{
    return "<path d=\"" + data + "\"/>";
}

size_t subPathCount (const juce::Path& p)
{
    return Logo::splitIntoSubPaths (p).size();
}

// A 100 x 100 emblem of four corner squares around a centre square, and a wordmark of three bars:
// A and B 0.5 apart (their 2-unit hit margins overlap), C far to the right. The artwork spans
// (0, 0, 200, 100), so a logo of that size draws it one to one.
const juce::String emblemOfCorners = path (rect (0, 0, 10, 10) + rect (90, 0, 10, 10) + rect (0, 90, 10, 10) +
                                           rect (90, 90, 10, 10) + rect (48, 48, 4, 4));
const juce::String wordmarkOfBars =
    path (rect (120, 40, 10, 20) + rect (130.5f, 40, 9.5f, 20) + rect (160, 40, 40, 20));
constexpr int barA = 4, barB = 5, barC = 6;

std::unique_ptr<Logo> hoverFixture()
{
    auto logo = logoFrom (emblemOfCorners + wordmarkOfBars);
    logo->setSize (200, 100);
    return logo;
}

int litLetter (const Logo& logo)
{
    int lit = -1;

    for (size_t i = 0; i < logo.getLetters().size(); ++i)
        if (logo.getLetters()[i]->hover.hovered)
        {
            EXPECT_EQ (lit, -1) << "more than one piece is lit";
            lit = (int) i;
        }

    return lit;
}

void settle (const Logo& logo)
{
    for (int tick = 0; tick < 30; ++tick)
        for (const auto& letter : logo.getLetters())
            if (letter->hover.isTimerRunning())
                letter->hover.timerCallback();
}
} // namespace

TEST (Logo, ShippedArtworkSplitsIntoFourQuartersAroundACentreAndOneLetterPerWordmarkLetter)
{
    const Logo logo (velmor::Palette::text);
    const auto& letters = logo.getLetters();

    // Four emblem quarters, then V E L M O R.
    ASSERT_EQ (letters.size(), 10u);
    ASSERT_FALSE (logo.getCentrePiece().isEmpty());

    const auto centre = logo.getCentrePiece().getBounds().getCentre();
    const std::array<juce::Point<int>, 4> quadrants { { { -1, -1 }, { 1, -1 }, { -1, 1 }, { 1, 1 } } };
    juce::Rectangle<float> emblem = logo.getCentrePiece().getBounds();

    for (size_t i = 0; i < 4; ++i)
    {
        const auto bounds = letters[i]->path.getBounds();
        const auto offset = bounds.getCentre() - centre;
        EXPECT_EQ (offset.x > 0 ? 1 : -1, quadrants[i].x) << "quarter " << i;
        EXPECT_EQ (offset.y > 0 ? 1 : -1, quadrants[i].y) << "quarter " << i;
        EXPECT_GE (subPathCount (letters[i]->path), 3u) << "quarter " << i;
        emblem = emblem.getUnion (bounds);
    }

    // The emblem is the near-square outline, centred on its centre piece.
    EXPECT_NEAR (emblem.getWidth() / emblem.getHeight(), 1.0f, 0.02f);
    EXPECT_NEAR (emblem.getCentreX(), centre.x, 0.01f * emblem.getWidth());
    EXPECT_NEAR (emblem.getCentreY(), centre.y, 0.01f * emblem.getHeight());

    // Letters run left to right after the emblem without touching; O and R keep their counters.
    const std::array<size_t, 6> contoursPerLetter { 1, 1, 1, 1, 2, 2 };
    auto previousRight = emblem.getRight();

    for (size_t i = 0; i < contoursPerLetter.size(); ++i)
    {
        const auto bounds = letters[4 + i]->path.getBounds();
        EXPECT_GT (bounds.getX(), previousRight) << "letter " << i;
        EXPECT_EQ (subPathCount (letters[4 + i]->path), contoursPerLetter[i]) << "letter " << i;
        previousRight = bounds.getRight();
    }

    const auto expected = emblem.getUnion (letters.back()->path.getBounds());
    const auto content = logo.getContentBounds();
    EXPECT_NEAR (content.getX(), expected.getX(), 1.0e-3f);
    EXPECT_NEAR (content.getY(), expected.getY(), 1.0e-3f);
    EXPECT_NEAR (content.getRight(), expected.getRight(), 1.0e-3f);
    EXPECT_NEAR (content.getBottom(), expected.getBottom(), 1.0e-3f);
}

TEST (Logo, ArtworkThatIsNotEmblemAndWordmarkLightsUpAsOnePiece)
{
    struct Case
    {
        const char* name;
        juce::String body;
        size_t contours;
    };

    const Case cases[] = {
        { "one outline", path (rect (0, 0, 10, 10) + rect (20, 0, 10, 10)), 2 },
        { "three outlines", path (rect (0, 0, 10, 10)) + path (rect (20, 0, 50, 10)) + path (rect (80, 0, 10, 30)), 3 },
    };

    for (const auto& c : cases)
    {
        const auto logo = logoFrom (c.body);
        ASSERT_EQ (logo->getLetters().size(), 1u) << c.name;
        EXPECT_EQ (subPathCount (logo->getLetters()[0]->path), c.contours) << c.name;
        EXPECT_TRUE (logo->getCentrePiece().isEmpty()) << c.name;
        EXPECT_EQ (logo->getContentBounds(), logo->getLetters()[0]->path.getBounds()) << c.name;
    }
}

TEST (Logo, EmptyOrUnreadableArtworkDrawsNothing)
{
    const auto empty = logoFrom ("");
    empty->setSize (40, 20);
    EXPECT_TRUE (empty->getContentBounds().isEmpty());

    for (const auto& letter : empty->getLetters())
        EXPECT_TRUE (letter->path.isEmpty());

    const auto image = velmor::test::paintAt (*empty);
    EXPECT_EQ (velmor::test::brightestIn (image, image.getBounds()).getAlpha(), 0);

    const char garbage[] = "not an image";
    const Logo unreadable (velmor::Palette::text, garbage, sizeof (garbage));
    EXPECT_TRUE (unreadable.getLetters().empty());
    EXPECT_TRUE (unreadable.getContentBounds().isEmpty());

    const Logo nothing (velmor::Palette::text, nullptr, 0);
    EXPECT_TRUE (nothing.getLetters().empty());
}

TEST (Logo, EmblemPiecesOnTheCentreLinesBelongToTheLeftOrUpperQuarter)
{
    // Emblem (0, 0, 100, 100), centre (50, 50): pieces centred on the vertical line above and
    // below, on the horizontal line left and right, two corners and the centre square.
    const auto top = rect (45, 5, 10, 10), right = rect (85, 45, 10, 10), bottom = rect (45, 85, 10, 10),
               left = rect (5, 45, 10, 10), upperLeft = rect (0, 0, 10, 10), lowerRight = rect (90, 90, 10, 10);

    for (const bool emblemFirst : { true, false })
    {
        const auto emblem = path (top + right + bottom + left + upperLeft + lowerRight + rect (48, 48, 4, 4));
        const auto wordmark = path (rect (120, 40, 200, 20));
        const auto logo = logoFrom (emblemFirst ? emblem + wordmark : wordmark + emblem);
        const auto& letters = logo->getLetters();

        ASSERT_EQ (letters.size(), 5u) << "emblem first: " << emblemFirst;               // four quarters, one letter
        EXPECT_EQ (letters[0]->path.getBounds(), juce::Rectangle<float> (0, 0, 55, 55)); // top, left, corner
        EXPECT_EQ (subPathCount (letters[0]->path), 3u);
        EXPECT_EQ (letters[1]->path.getBounds(), juce::Rectangle<float> (85, 45, 10, 10)); // right
        EXPECT_EQ (letters[2]->path.getBounds(), juce::Rectangle<float> (45, 85, 10, 10)); // bottom
        EXPECT_EQ (letters[3]->path.getBounds(), juce::Rectangle<float> (90, 90, 10, 10));
        EXPECT_EQ (letters[4]->path.getBounds(), juce::Rectangle<float> (120, 40, 200, 20));
        EXPECT_EQ (logo->getCentrePiece().getBounds(), juce::Rectangle<float> (48, 48, 4, 4));
    }
}

TEST (Logo, EqualShapesMakeTheSecondOutlineTheEmblem)
{
    // Both outlines are 50 x 50: the second is taken for the emblem and cut into quarters, the
    // first into its two letters.
    const auto logo = logoFrom (path (rect (0, 0, 20, 50) + rect (30, 0, 20, 50)) +
                                path (rect (100, 0, 20, 20) + rect (130, 30, 20, 20)));
    const auto& letters = logo->getLetters();

    ASSERT_EQ (letters.size(), 4u);
    EXPECT_EQ (letters[0]->path.getBounds(), juce::Rectangle<float> (100, 0, 20, 20));
    EXPECT_EQ (letters[1]->path.getBounds(), juce::Rectangle<float> (130, 30, 20, 20));
    EXPECT_EQ (letters[2]->path.getBounds(), juce::Rectangle<float> (0, 0, 20, 50));
    EXPECT_EQ (letters[3]->path.getBounds(), juce::Rectangle<float> (30, 0, 20, 50));
}

TEST (Logo, WordmarkContoursJoinTheLetterTheyOverlapByMoreThanThirtyPercent)
{
    // "O" with its counter, "i" with its dot, then a bar overlapping the i by 1 of its 4 units
    // (25 %: a neighbour, not a part), listed out of order.
    const auto wordmark = path (rect (29, 0, 11, 30) + rect (26, 0, 4, 6) + rect (5, 5, 10, 20) + rect (0, 0, 20, 30) +
                                rect (26, 10, 4, 20));
    const auto logo = logoFrom (path (rect (200, 0, 10, 10) + rect (220, 20, 10, 10)) + wordmark);
    const auto& letters = logo->getLetters();

    ASSERT_EQ (letters.size(), 5u); // two emblem quarters, then three letters
    EXPECT_EQ (letters[2]->path.getBounds(), juce::Rectangle<float> (0, 0, 20, 30));
    EXPECT_EQ (subPathCount (letters[2]->path), 2u);
    EXPECT_EQ (letters[3]->path.getBounds(), juce::Rectangle<float> (26, 0, 4, 30));
    EXPECT_EQ (subPathCount (letters[3]->path), 2u);
    EXPECT_EQ (letters[4]->path.getBounds(), juce::Rectangle<float> (29, 0, 11, 30));
}

TEST (Logo, SplittingKeepsEveryContourClosedAndTheWindingRule)
{
    juce::Path source;
    source.setUsingNonZeroWinding (false);
    source.addRectangle (0, 0, 10, 10);
    source.addTriangle (20, 0, 30, 0, 25, 10);
    source.startNewSubPath (40, 0); // left open
    source.lineTo (50, 10);

    const auto pieces = Logo::splitIntoSubPaths (source);
    ASSERT_EQ (pieces.size(), 3u);
    EXPECT_EQ (pieces[0].getBounds(), juce::Rectangle<float> (0, 0, 10, 10));
    EXPECT_EQ (pieces[1].getBounds(), juce::Rectangle<float> (20, 0, 10, 10));
    EXPECT_EQ (pieces[2].getBounds(), juce::Rectangle<float> (40, 0, 10, 10));

    for (const auto& piece : pieces)
        EXPECT_FALSE (piece.isUsingNonZeroWinding());

    EXPECT_TRUE (pieces[0].toString().endsWith ("z"));
    EXPECT_FALSE (pieces[2].toString().endsWith ("z"));
}

TEST (Logo, HoverLightsTheLetterWhoseHitAreaCentreIsNearest)
{
    // Hit areas: A (118, 38)-(132, 62), centre x 125; B (128.5, 38)-(142, 62), centre x 135.25.
    struct Case
    {
        float x, y;
        int lit;
    };

    const Case cases[] = {
        { 125.0f, 50.0f, barA }, { 129.0f, 50.0f, barA },
        { 130.5f, 50.0f, barB }, { 130.125f, 50.0f, barA }, // equally far from both centres: the earlier letter
        { 118.0f, 38.0f, barA },                            // left and top edges belong to the area
        { 142.0f, 50.0f, -1 },                              // the right edge does not
        { 150.0f, 50.0f, -1 },                              // the gap between B and C
        { 175.0f, 61.9f, barC }, { 50.0f, 30.0f, -1 },      // inside the emblem, off every piece
        { 5.0f, 5.0f, 0 },       { 95.0f, 95.0f, 3 },
    };

    for (const auto& c : cases)
    {
        const auto logo = hoverFixture();
        logo->mouseMove (velmor::test::mouseEvent (*logo, { c.x, c.y }));
        EXPECT_EQ (litLetter (*logo), c.lit) << "at " << c.x << ", " << c.y;
    }
}

TEST (Logo, MovingAcrossLettersHandsTheHighlightOverAndLeavingFadesEverythingOut)
{
    const auto logo = hoverFixture();
    const auto& letters = logo->getLetters();

    logo->mouseMove (velmor::test::mouseEvent (*logo, { 125, 50 }));
    int ticks = 0;

    for (; letters[barA]->hover.isTimerRunning() && ticks < 100; ++ticks)
        letters[barA]->hover.timerCallback();

    EXPECT_EQ (ticks, 18); // a letter fades in 0.3 seconds at 60 Hz
    EXPECT_EQ (letters[barA]->hover.amount, 1.0f);

    const auto colour = letters[barA]->hover.colour;
    EXPECT_EQ (colour.getAlpha(), 255);
    EXPECT_NEAR (colour.getSaturationHSL(), 0.85f, 0.02f);
    EXPECT_NEAR (colour.getLightness(), 0.65f, 0.02f);

    logo->mouseMove (velmor::test::mouseEvent (*logo, { 136, 50 }));
    EXPECT_FALSE (letters[barA]->hover.hovered);
    EXPECT_TRUE (letters[barB]->hover.hovered);
    letters[barA]->hover.timerCallback();
    letters[barB]->hover.timerCallback();
    EXPECT_GT (letters[barA]->hover.amount, 0.0f); // fading out
    EXPECT_LT (letters[barA]->hover.amount, 1.0f);
    EXPECT_GT (letters[barB]->hover.amount, 0.0f); // fading in

    logo->mouseExit (velmor::test::mouseEvent (*logo, { 250, 50 }));
    EXPECT_EQ (litLetter (*logo), -1);
    settle (*logo);

    for (const auto& letter : letters)
    {
        EXPECT_EQ (letter->hover.amount, 0.0f);
        EXPECT_FALSE (letter->hover.isTimerRunning());
    }
}

TEST (Logo, ALetterTakesAFreshAccentEachTimeItLightsUp)
{
    const auto logo = hoverFixture();
    std::set<juce::uint32> colours;

    // Four random hues out of 360 that all match would point at a colour drawn once.
    for (int visit = 0; visit < 4; ++visit)
    {
        logo->mouseMove (velmor::test::mouseEvent (*logo, { 125, 50 }));
        colours.insert (logo->getLetters()[barA]->hover.colour.getARGB());
        logo->mouseMove (velmor::test::mouseEvent (*logo, { 150, 50 }));
    }

    EXPECT_GT (colours.size(), 1u);
}

TEST (Logo, ResizingChangesHitTestingAtOnce)
{
    const auto logo = hoverFixture();
    logo->setSize (400, 200); // the artwork now draws twice as large

    logo->mouseMove (velmor::test::mouseEvent (*logo, { 125, 50 }));
    EXPECT_EQ (litLetter (*logo), -1);

    logo->mouseMove (velmor::test::mouseEvent (*logo, { 250, 100 }));
    EXPECT_EQ (litLetter (*logo), barA);

    // Left-aligned in a wider box, the artwork keeps its scale and moves to the left edge.
    logo->setSize (600, 100);
    logo->setPlacement (juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid);
    logo->mouseMove (velmor::test::mouseEvent (*logo, { 125, 50 }));
    EXPECT_EQ (litLetter (*logo), barA);
}

TEST (Logo, PaintsEachLetterTowardsItsHoverColour)
{
    const auto logo = hoverFixture();
    auto& lit = *logo->getLetters()[barA];
    lit.hover.colour = juce::Colour (0xff20e040);
    lit.hover.amount = 1.0f;

    const auto image = velmor::test::paintAt (*logo);
    EXPECT_EQ (image.getPixelAt (125, 50), juce::Colour (0xff20e040));
    EXPECT_EQ (image.getPixelAt (135, 50), velmor::Palette::text);
    EXPECT_EQ (image.getPixelAt (5, 5), velmor::Palette::text);
    EXPECT_EQ (image.getPixelAt (50, 50), velmor::Palette::text); // the centre piece
    EXPECT_EQ (image.getPixelAt (150, 50).getAlpha(), 0);
}

TEST (Logo, DoubleClickCallsTheCallbackWhenThereIsOne)
{
    const auto logo = hoverFixture();
    logo->mouseDoubleClick (velmor::test::mouseEvent (*logo, { 10, 10 }, {}, 2)); // nothing set: nothing happens

    int calls = 0;
    logo->onDoubleClick = [&] { ++calls; };
    logo->mouseDoubleClick (velmor::test::mouseEvent (*logo, { 10, 10 }, {}, 2));
    EXPECT_EQ (calls, 1);
}
