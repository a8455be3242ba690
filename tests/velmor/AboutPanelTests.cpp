/*
 * Exercises the about panel and its licences view without a window: components are sized by hand,
 * mouse and key handlers are called directly, and results are read back as bounds, visibility,
 * return values and painted pixels. The panel tests build an Info with makeInfo and find the
 * children by component id, the logo by its type. Tests of opening and closing go through
 * OpenPanel, which calls show() on a panel inside a parent, while the layout and painting tests
 * size a bare panel. The licences text box comes and goes with its view, so it has to be looked up
 * anew after each opening.
 */
#include "velmor/AboutPanel.h"
#include "velmor/LookAndFeel.h"

#include "KitTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{
using velmor::AboutPanel;

// The width test expects the link to show this without its scheme and its final slash, so a change
// here needs the same change to the address measured there.
const juce::String productUrl = "https://velmorhesk.com/undulor/";

// The defaults give the fullest panel; each argument takes one optional part away, so a test can
// name what is missing.
AboutPanel::Info makeInfo (bool withUrl = true, bool withLicences = true,
                           juce::String heading = "Dependencies:", int credits = 2)
{
    AboutPanel::Info info;
    info.name = "UNDULOR";
    info.version = "0.1.4";

    // Gives "Library 1 1.0.0" and "Library 2 1.0.1" for two credits; zero leaves the list empty
    // while the heading may still be set.
    for (int i = 0; i < credits; ++i)
        info.credits.add ("Library " + juce::String (i + 1) + " 1.0." + juce::String (i));

    info.creditsHeading = std::move (heading);
    info.url = withUrl ? productUrl : juce::String();

    // 400 lines are far taller than the text box, so the scrolling test has somewhere to scroll
    // to. Without them the text stays empty, which is how a panel without licences is asked for.
    if (withLicences)
        for (int line = 0; line < 400; ++line)
            info.licences << "Licence line " << line << "\n";

    return info;
}

// Looks through direct children and returns null when none is a logo, so a caller that can't be
// sure has to check.
velmor::Logo* findLogo (juce::Component& panel)
{
    for (auto* child : panel.getChildren())
        if (auto* logo = dynamic_cast<velmor::Logo*> (child))
            return logo;

    return nullptr;
}

// Returns null both for an unknown id and for a child of another type, as a dynamic_cast of null
// is null. The search covers direct children, not grandchildren.
template <typename ComponentType>
ComponentType* findById (juce::Component& parent, const juce::String& id)
{
    return dynamic_cast<ComponentType*> (parent.findChildWithID (id));
}

// Calls the handler straight away, with no hit test and no mouseDown, so it would also "click" a
// hidden or covered component. Whether a real click gets there is checked separately with
// getComponentAt.
void clickCentre (juce::Component& component)
{
    component.mouseUp (velmor::test::mouseEvent (component, component.getLocalBounds().getCentre().toFloat()));
}

// The panel inside a parent the size of the editor's panel, opened as the info button opens it.
struct OpenPanel
{
    explicit OpenPanel (AboutPanel::Info info, int height = 460) : panel (std::move (info))
    {
        editor.setSize (680, height);
        // Adds the panel without making it visible, so that show() below is what reveals it.
        editor.addChildComponent (panel);
        panel.setBounds (editor.getLocalBounds());
        panel.show();
    }

    // Dereferences without a check: the Info must have licences, or there is no such child.
    velmor::LicensesView& view()
    {
        return *findById<velmor::LicensesView> (panel, "licensesView");
    }
    // Valid while the licences are open. Going back takes the box out of the view, so a reference
    // kept from before must not be used after reopening.
    juce::TextEditor& text()
    {
        return *findById<juce::TextEditor> (view(), "licensesText");
    }

    // Declared before the panel, so the parent is built first and outlives its child.
    juce::Component editor;
    AboutPanel panel;
};

// Relies on the text editor keeping its viewport as a direct child. It throws because a returned
// reference has no null to stand for "not found".
juce::ScrollBar& verticalScrollBarOf (juce::TextEditor& editor)
{
    for (auto* child : editor.getChildren())
        if (auto* viewport = dynamic_cast<juce::Viewport*> (child))
            return viewport->getVerticalScrollBar();

    throw std::runtime_error ("the editor has no viewport");
}

// 0 means scrolled to the top; -1 can't be mistaken for that, and the added failure marks the test
// even if the caller goes on.
int viewTop (juce::TextEditor& editor)
{
    for (auto* child : editor.getChildren())
        if (auto* viewport = dynamic_cast<juce::Viewport*> (child))
            return viewport->getViewPositionY();

    ADD_FAILURE() << "the editor has no viewport";
    return -1;
}
} // namespace

TEST (AboutPanel, ContentBlockIsCentredAndGrowsWithUrlLicencesAndTextLines)
{
    struct Case
    {
        const char* name;
        AboutPanel::Info info;
        int height;
        // Expected height of the centred content, from which both the top and the licences link's
        // place are worked out.
        int block;
    };

    const Case cases[] = {
        { "everything", makeInfo(), 460, 152 + 20 + 30 + 3 * 19 },
        { "no url", makeInfo (false), 460, 152 + 30 + 3 * 19 },
        { "no licences", makeInfo (true, false), 460, 152 + 20 + 3 * 19 },
        { "heading without credits", makeInfo (true, true, "Dependencies:", 0), 460, 152 + 20 + 30 },
        { "credits without heading", makeInfo (true, true, {}, 2), 460, 152 + 20 + 30 + 2 * 19 },
        { "nothing optional", makeInfo (false, false, {}, 0), 460, 152 },
        { "panel shorter than the block", makeInfo(), 200, 259 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AboutPanel panel (c.info);
        panel.setSize (680, c.height);
        // For 460 and 259 this is 100; for the short panel -59 / 2 gives -29, where rounding down
        // would give -30.
        const auto top = (c.height - c.block) / 2; // truncated towards zero, also when negative

        auto* logo = findLogo (panel);
        ASSERT_NE (logo, nullptr);
        const auto artwork = logo->getContentBounds();
        // The width follows from the artwork's proportions at a fixed height of 64, so new artwork
        // needs no new number here.
        const auto logoWidth = juce::roundToInt (artwork.getWidth() / artwork.getHeight() * 64.0f);
        EXPECT_EQ (logo->getBounds(), juce::Rectangle<int> ((680 - logoWidth) / 2, top, logoWidth, 64));

        auto* webLink = findById<velmor::WebLink> (panel, "webLink");
        ASSERT_NE (webLink, nullptr);
        EXPECT_EQ (webLink->isVisible(), c.info.url.isNotEmpty());
        // Holds for the hidden link too: without a url the block is 239 high and starts at 110,
        // and the link still sits at 248.
        EXPECT_EQ (webLink->getY(), top + 138);
        EXPECT_EQ (webLink->getX(), (680 - webLink->getWidth()) / 2);

        auto* licensesLink = findById<velmor::TextLink> (panel, "licensesLink");
        auto* view = findById<velmor::LicensesView> (panel, "licensesView");
        // The link and the view exist together or not at all; both are asserted because the branch
        // below dereferences both after testing one.
        ASSERT_EQ (licensesLink != nullptr, c.info.licences.isNotEmpty());
        ASSERT_EQ (view != nullptr, c.info.licences.isNotEmpty());

        if (licensesLink != nullptr)
        {
            EXPECT_TRUE (licensesLink->isVisible());
            // The link fills the last 20 units of the block: 339 to 359 when everything is shown.
            EXPECT_EQ (licensesLink->getBounds(),
                       juce::Rectangle<int> ((680 - licensesLink->getWidth()) / 2, top + c.block - 20,
                                             licensesLink->getWidth(), 20));
            EXPECT_FALSE (view->isVisible());
            EXPECT_EQ (view->getBounds(), panel.getLocalBounds());
        }
    }
}

TEST (AboutPanel, WebLinkIsAsWideAsItsShownAddress)
{
    AboutPanel withAddress (makeInfo());
    withAddress.setSize (680, 460);
    auto& link = *findById<velmor::WebLink> (withAddress, "webLink");
    const auto shownWidth = velmor::singleLineWidth (velmor::Fonts::regular (13.0f), "velmorhesk.com/undulor");
    EXPECT_EQ (link.getWidth(), juce::roundToInt (shownWidth) + 2);
    // Guards the equality above, which would also hold if the font measured every text as nearly
    // nothing.
    EXPECT_GT (link.getWidth(), 100);

    // No "://": nothing to show, but the link keeps its place and stays clickable.
    auto info = makeInfo();
    info.url = "velmorhesk.com";
    AboutPanel withoutScheme (info);
    withoutScheme.setSize (680, 460);
    auto& bare = *findById<velmor::WebLink> (withoutScheme, "webLink");
    EXPECT_TRUE (bare.isVisible());
    // With no text the width is just the 2 units of padding, so x is (680 - 2) / 2 = 339 and y is
    // 100 + 138 = 238.
    EXPECT_EQ (bare.getBounds(), juce::Rectangle<int> (339, (460 - 259) / 2 + 138, 2, 20));
}

TEST (AboutPanel, PaintsEachRowOfTheBlockInItsColour)
{
    // A band of the panel in unscaled units, bottom excluded, and the brightest colour expected in
    // it.
    struct Row
    {
        int top, bottom;
        juce::Colour colour;
    };

    const auto background = velmor::Palette::background;
    // The note is drawn partly transparent, so its brightest pixel is the blend with the
    // background rather than the muted colour itself.
    const auto footer = background.overlaidWith (velmor::Palette::muted.withMultipliedAlpha (0.7f));

    struct Case
    {
        const char* name;
        AboutPanel::Info info;
        std::vector<Row> rows;
    };

    // Block top 100 with the web link's row (238 to 258), 110 without it; the footer note fills
    // the bottom 36 units; the links are children and not part of the panel's own painting.
    const Case cases[] = {
        { "with url",
          makeInfo(),
          { { 100, 192, background },
            { 192, 216, velmor::Palette::strong },
            { 216, 238, velmor::Palette::text },
            { 238, 272, background },
            { 272, 291, velmor::Palette::text },
            { 291, 310, velmor::Palette::muted },
            { 310, 329, velmor::Palette::muted },
            { 329, 424, background },
            { 424, 460, footer } } },
        { "without url",
          makeInfo (false),
          { { 202, 226, velmor::Palette::strong },
            { 226, 248, velmor::Palette::text },
            { 248, 262, background },
            { 262, 281, velmor::Palette::text },
            { 281, 300, velmor::Palette::muted },
            { 300, 319, velmor::Palette::muted },
            { 319, 424, background } } },
        { "heading without credits",
          makeInfo (true, true, "Dependencies:", 0),
          { { 221, 243, velmor::Palette::strong }, { 245, 265, velmor::Palette::text }, { 267, 424, background } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AboutPanel panel (c.info);
        panel.setSize (680, 460);

        // Twice the panel's 680 x 460, matching the scale below; rows are doubled when they are
        // looked up.
        juce::Image image (juce::Image::ARGB, 1360, 920, true);
        {
            // The Graphics ends with this scope, so drawing is finished before pixels are read.
            juce::Graphics g (image);
            g.addTransform (juce::AffineTransform::scale (2.0f));
            panel.paint (g);
        }

        for (const auto& row : c.rows)
        {
            // The text is lighter than what lies behind it, so the brightest pixel gives a row's
            // text colour, and a background row passes if nothing lighter strayed into it. Row 192
            // to 216 reads pixels 384 to 432 over the full width.
            const auto found = velmor::test::brightestIn (image, { 0, row.top * 2, 1360, (row.bottom - row.top) * 2 });
            EXPECT_TRUE (velmor::test::closeTo (found, row.colour, 3))
                << "rows " << row.top << " to " << row.bottom << ": " << found.toDisplayString (true) << " instead of "
                << row.colour.toDisplayString (true);
        }
    }
}

TEST (AboutPanel, AClickOnItsOwnSurfaceClosesItButChildrenTakeTheirOwnClicks)
{
    OpenPanel open (makeInfo());
    auto& panel = open.panel;
    ASSERT_TRUE (panel.isVisible());

    // What a click would reach: the logo and the links over the empty surface.
    auto* logo = findLogo (panel);
    auto* webLink = panel.findChildWithID ("webLink");
    auto* licensesLink = panel.findChildWithID ("licensesLink");

    // getComponentAt returns the topmost visible component that accepts the point, so this fails
    // if a child is hidden, covered or lets clicks through to the panel.
    for (auto* child : { static_cast<juce::Component*> (logo), webLink, licensesLink })
        EXPECT_EQ (panel.getComponentAt (child->getBounds().getCentre()), child) << child->getComponentID();

    EXPECT_EQ (panel.getComponentAt (juce::Point<int> (20, 20)), &panel);

    clickCentre (*logo);
    EXPECT_TRUE (panel.isVisible());

    panel.mouseUp (velmor::test::mouseEvent (panel, { 20.0f, 20.0f }));
    EXPECT_FALSE (panel.isVisible());
}

TEST (AboutPanel, OnlyAPlainEscapeClosesIt)
{
    using juce::KeyPress;
    using juce::ModifierKeys;

    struct Case
    {
        const char* name;
        KeyPress key;
        bool handled;
    };

    const Case cases[] = {
        { "escape", KeyPress (KeyPress::escapeKey), true },
        { "shift escape", KeyPress (KeyPress::escapeKey, ModifierKeys::shiftModifier, 0), false },
        { "control escape", KeyPress (KeyPress::escapeKey, ModifierKeys::ctrlModifier, 0), false },
        { "alt escape", KeyPress (KeyPress::escapeKey, ModifierKeys::altModifier, 0), false },
        { "command escape", KeyPress (KeyPress::escapeKey, ModifierKeys::commandModifier, 0), false },
        { "return", KeyPress (KeyPress::returnKey), false },
        { "a letter", KeyPress ('a'), false },
    };

    for (const auto& c : cases)
    {
        // A fresh panel for each key, since a handled Escape hides it.
        OpenPanel open (makeInfo());
        EXPECT_EQ (open.panel.keyPressed (c.key), c.handled) << c.name;
        EXPECT_EQ (open.panel.isVisible(), ! c.handled) << c.name;
    }
}

TEST (AboutPanel, LicencesLinkOpensTheViewAndBackReturnsToThePanel)
{
    OpenPanel open (makeInfo());
    auto& view = open.view();
    // The text box, which asks where the pointer is many times a second, exists only while the
    // licences are open; the long text is laid out only when asked for.
    EXPECT_EQ (view.findChildWithID ("licensesText"), nullptr);

    clickCentre (*open.panel.findChildWithID ("licensesLink"));
    EXPECT_TRUE (view.isVisible());
    EXPECT_EQ (open.text().getText(), makeInfo().licences);

    clickCentre (*view.findChildWithID ("licensesBack"));
    EXPECT_FALSE (view.isVisible());
    EXPECT_TRUE (open.panel.isVisible());
    EXPECT_EQ (view.findChildWithID ("licensesText"), nullptr);

    // show() always opens on the main page.
    clickCentre (*open.panel.findChildWithID ("licensesLink"));
    // Hides the panel with the licences still open and without going through Back, so show()
    // itself has to reset the page.
    open.panel.setVisible (false);
    open.panel.show();
    EXPECT_TRUE (open.panel.isVisible());
    EXPECT_FALSE (view.isVisible());
    EXPECT_EQ (view.findChildWithID ("licensesText"), nullptr);
}

TEST (AboutPanel, ReopenedLicencesStartAtTheTopWithTheirText)
{
    // The caret follows only the keyboard; the wheel and the scroll bar move the view alone.
    enum class Scrolling
    {
        caretToEnd,
        wheelOnTheText,
        scrollBar
    };

    for (const auto scrolling : { Scrolling::caretToEnd, Scrolling::wheelOnTheText, Scrolling::scrollBar })
    {
        SCOPED_TRACE ((int) scrolling);
        OpenPanel open (makeInfo());
        auto& link = *open.panel.findChildWithID ("licensesLink");

        clickCentre (link);
        auto& text = open.text();

        switch (scrolling)
        {
            case Scrolling::caretToEnd:
                text.moveCaretToEnd();
                break;
            case Scrolling::wheelOnTheText:
            {
                // Zeroed first, so that the vertical delta alone is set; a negative one scrolls
                // down.
                juce::MouseWheelDetails wheelDown {};
                wheelDown.deltaY = -1.0f;

                for (int step = 0; step < 5; ++step)
                    text.mouseWheelMove (velmor::test::mouseEvent (text, text.getLocalBounds().getCentre().toFloat()),
                                         wheelDown);
                break;
            }
            case Scrolling::scrollBar:
                // Notifies synchronously so that the viewport has moved before its position is
                // read below.
                verticalScrollBarOf (text).setCurrentRangeStart (900.0, juce::sendNotificationSync);
                break;
        }

        // Without this, a scroll that did nothing would let the checks for the top pass for no
        // reason.
        ASSERT_GT (viewTop (text), 0); // scrolled down

        clickCentre (*open.view().findChildWithID ("licensesBack"));
        clickCentre (link);

        auto& reopened = open.text();
        // Caret and view are checked apart, because the wheel and the scroll bar leave the caret
        // at 0 and could not show that it was reset.
        EXPECT_EQ (reopened.getCaretPosition(), 0);
        EXPECT_EQ (viewTop (reopened), 0);
        EXPECT_EQ (reopened.getText(), makeInfo().licences);
    }
}

TEST (AboutPanel, WithoutLicencesThereIsNoLinkAndNoView)
{
    OpenPanel open (makeInfo (true, false));
    EXPECT_EQ (open.panel.findChildWithID ("licensesLink"), nullptr);
    EXPECT_EQ (open.panel.findChildWithID ("licensesView"), nullptr);
    EXPECT_EQ (open.panel.getNumChildComponents(), 2); // the logo and the web link
}

TEST (LicensesView, EscapeClosesItAndCommandKeysStopThere)
{
    using juce::KeyPress;
    using juce::ModifierKeys;

    struct Case
    {
        const char* name;
        KeyPress key;
        bool handled;
        bool closes;
    };

    // Handled and closing are separate: Command with Escape, W or Shift-Z is consumed and leaves
    // the view open. The panel's own handler differs, as it returns false for Command-Escape.
    const Case cases[] = {
        { "escape", KeyPress (KeyPress::escapeKey), true, true },
        { "command escape", KeyPress (KeyPress::escapeKey, ModifierKeys::commandModifier, 0), true, false },
        { "shift escape", KeyPress (KeyPress::escapeKey, ModifierKeys::shiftModifier, 0), false, false },
        { "alt escape", KeyPress (KeyPress::escapeKey, ModifierKeys::altModifier, 0), false, false },
        { "command w", KeyPress ('w', ModifierKeys::commandModifier, 0), true, false },
        { "command shift z", KeyPress ('z', ModifierKeys::commandModifier | ModifierKeys::shiftModifier, 0), true,
          false },
        { "a letter", KeyPress ('x'), false, false },
        { "page down", KeyPress (KeyPress::pageDownKey), false, false },
    };

    for (const auto& c : cases)
    {
        velmor::LicensesView view ("Some licence");
        // Counts calls rather than setting a flag, so closing twice for one key would fail.
        int closes = 0;
        view.onClose = [&] { ++closes; };
        view.setSize (680, 460);
        view.open();

        EXPECT_EQ (view.keyPressed (c.key), c.handled) << c.name;
        EXPECT_EQ (closes, c.closes ? 1 : 0) << c.name;
        EXPECT_EQ (view.isVisible(), ! c.closes) << c.name;
    }

    // Without onClose, closing still hides the view.
    velmor::LicensesView view ("Some licence");
    view.setSize (680, 460);
    view.open();
    clickCentre (*view.findChildWithID ("licensesBack"));
    EXPECT_FALSE (view.isVisible());
}

// The column has at least 20 units on each side and the footer is 48 high while there is room. At
// 680 x 460 the text ends at 412 and Back sits at 412 + (48 - 22) / 2 = 425. At a height of 80 the
// footer gets 24, so Back is at 56 + 1 = 57; at 30 it gets none, and Back is centred on the bottom
// edge at 30 - 11 = 19.
TEST (LicensesView, LaysOutAColumnOfAtMost600UnitsAndCentresBackInTheFooter)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> editor;
        int backY, backHeight;
    };

    const Case cases[] = {
        { 680, 460, { 40, 56, 600, 356 }, 425, 22 }, { 1000, 460, { 200, 56, 600, 356 }, 425, 22 },
        { 300, 200, { 20, 56, 260, 96 }, 165, 22 },  { 680, 80, { 40, 56, 600, 0 }, 57, 22 }, // footer squeezed to 24
        { 30, 30, { 20, 30, 0, 0 }, 19, 22 }, // nothing left below the heading
    };

    for (const auto& c : cases)
    {
        velmor::LicensesView view ("text");
        view.setSize (c.width, c.height);
        // Has to come before the lookup below, as the text box doesn't exist in a closed view.
        view.open();
        const auto& back = *view.findChildWithID ("licensesBack");
        EXPECT_EQ (view.findChildWithID ("licensesText")->getBounds(), c.editor) << c.width << " x " << c.height;
        EXPECT_EQ (back.getY(), c.backY) << c.width << " x " << c.height;
        EXPECT_EQ (back.getHeight(), c.backHeight);
        EXPECT_EQ (back.getX(), (c.width - back.getWidth()) / 2);
    }
}
