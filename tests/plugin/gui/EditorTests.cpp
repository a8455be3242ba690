/*
 * Builds the real plugin editor on a live processor, then checks its window size, fixed layout,
 * scaling, painting, controls and About panel, and at the end the geometry of the waveform icons.
 * A fixture opens one editor per test and exposes the panel's parts through an inspector, so tests
 * read bounds, send mouse events straight to components and look at the parameters or pixels that
 * result. Layout figures are in design units of a 680 x 460 panel; the editor scales that panel by
 * a transform, so the figures hold at every window size tested. Painted checks multiply units by
 * the image scale to get pixels.
 */
#include "plugin/gui/Credits.h"
#include "plugin/gui/WaveformIcons.h"
#include "tests/plugin/EditorTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using Rect = juce::Rectangle<int>;
using undulor::test::dispatchPendingMessages;

// Members initialise in declaration order: the processor first, then the editor made from it, then
// the inspector, which binds to the editor's panel. Reordering them would use an object before it
// exists.
class Editor : public ::testing::Test
{
protected:
    // The editor goes first, while the processor it was made from still lives, and messages left
    // in the queue are then delivered before the processor is destroyed. The inspector outlives
    // the panel it was built on by this short span, so nothing may use it after the reset.
    void TearDown() override
    {
        editor.reset();
        dispatchPendingMessages();
    }

    UndulorProcessor processor;
    // Plain createEditor does not register the result as the processor's active editor, as
    // createEditorIfNeeded would, so the fixture can delete it without calling editorBeingDeleted.
    // An editor of another type would leave the pointer null.
    std::unique_ptr<UndulorEditor> editor { dynamic_cast<UndulorEditor*> (
        static_cast<juce::AudioProcessor&> (processor).createEditor()) };
    UndulorPanelInspector panel { editor->getPanel() };
};

/** Every laid-out bound of the panel, by name. */
std::vector<std::pair<std::string, Rect>> layoutOf (UndulorPanelInspector& panel)
{
    // The names are the keys that the expected layout is looked up by. The last entry is no real
    // rectangle: it packs the two divider positions and the content's bottom into x, y and width
    // so that they are compared in the same way.
    return {
        { "aboutPanel", panel.aboutPanel().getBounds() },
        { "logo", panel.logo().getBounds() },
        { "infoButton", panel.infoButton().getBounds() },
        { "titleArea", panel.titleArea() },
        { "scopeView", panel.scopeView().getBounds() },
        { "selectorRowArea", panel.selectorRowArea() },
        { "syncLabelArea", panel.syncLabelArea() },
        { "waveformLabelArea", panel.waveformLabelArea() },
        { "typeLabelArea", panel.typeLabelArea() },
        { "syncSelector", panel.syncSelector().getBounds() },
        { "waveformSelector", panel.waveformSelector().getBounds() },
        { "typeSelector", panel.typeSelector().getBounds() },
        { "rateLabelArea", panel.rateLabelArea() },
        { "widthLabelArea", panel.widthLabelArea() },
        { "depthLabelArea", panel.depthLabelArea() },
        { "outputLabelArea", panel.outputLabelArea() },
        { "rateKnob", panel.rateKnob().getBounds() },
        { "divisionKnob", panel.divisionKnob().getBounds() },
        { "widthKnob", panel.widthKnob().getBounds() },
        { "depthKnob", panel.depthKnob().getBounds() },
        { "outputKnob", panel.outputKnob().getBounds() },
        { "dividers", { panel.firstDividerX(), panel.secondDividerX(), panel.contentBottom(), 0 } },
    };
}

TEST_F (Editor, CreateEditorOpensTheScaledWindowAroundThePanel)
{
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 680);
    EXPECT_EQ (editor->getHeight(), 460);
    // The panel fills the window one to one here because the window opens at the design size,
    // where the scale is 1.
    EXPECT_EQ (panel.panel.getBounds(), Rect (0, 0, 680, 460));
    EXPECT_TRUE (static_cast<bool> (panel.panel.onResetSize));
}

TEST_F (Editor, LayoutHoldsToTheUnitAtTheDesignSize)
{
    const auto artwork = panel.logo().getContentBounds();
    // The width follows from the artwork's own proportions, so a redrawn wordmark does not break
    // the test as long as it stays wider than high.
    const int logoWidth = juce::roundToInt (artwork.getWidth() / artwork.getHeight() * 31.680002f);
    ASSERT_GT (logoWidth, 32); // the wordmark is wider than high

    // The columns start at 20, 150 and 420 and end at 660: 130 + 270 + 240 = 640, the scope's
    // width. Width and Depth halve the middle column into 135 each. A control starts 26 below its
    // label's top (267 to 293, 331 to 357), and the knobs end at 357 + 87 = 444, the content's
    // bottom. Rate and Division share one place, as they replace each other.
    const std::map<std::string, Rect> expected {
        { "aboutPanel", { 0, 0, 680, 460 } },          { "logo", { 20, 14, logoWidth, 32 } },
        { "infoButton", { 643, 21, 17, 17 } },         { "titleArea", { 20, 16, 609, 28 } },
        { "scopeView", { 20, 60, 640, 193 } },         { "selectorRowArea", { 20, 267, 640, 54 } },
        { "syncLabelArea", { 20, 267, 130, 22 } },     { "waveformLabelArea", { 150, 267, 270, 22 } },
        { "typeLabelArea", { 420, 267, 240, 22 } },    { "syncSelector", { 20, 293, 130, 28 } },
        { "waveformSelector", { 150, 293, 270, 28 } }, { "typeSelector", { 420, 293, 240, 28 } },
        { "rateLabelArea", { 20, 331, 130, 22 } },     { "widthLabelArea", { 150, 331, 135, 22 } },
        { "depthLabelArea", { 285, 331, 135, 22 } },   { "outputLabelArea", { 420, 331, 240, 22 } },
        { "rateKnob", { 20, 357, 130, 87 } },          { "divisionKnob", { 20, 357, 130, 87 } },
        { "widthKnob", { 150, 357, 135, 87 } },        { "depthKnob", { 285, 357, 135, 87 } },
        { "outputKnob", { 420, 357, 240, 87 } },       { "dividers", { 150, 420, 444, 0 } },
    };

    // A name that the expected map lacks makes at() throw, so a new entry in layoutOf needs its
    // bounds added above.
    for (const auto& [name, bounds] : layoutOf (panel))
        EXPECT_EQ (bounds, expected.at (name)) << name;
}

TEST_F (Editor, OnlyTheTransformChangesWithTheWindowSize)
{
    const auto atDesignSize = layoutOf (panel);

    for (const int width : { 510, 681, 1020, 1360 })
    {
        // Goes through the editor's constrainer, as a host's resize would, so the width is
        // asserted before anything is derived from it.
        editor->setBoundsConstrained (editor->getBounds().withWidth (width));
        ASSERT_EQ (editor->getWidth(), width);
        EXPECT_EQ (layoutOf (panel), atDesignSize) << width;
        EXPECT_EQ (panel.panel.getBounds(), Rect (0, 0, 680, 460)) << width;
        // The panel keeps its 680 x 460 bounds and only its transform grows or shrinks: a 510 wide
        // window gives 0.75, 1360 gives 2. The width of 681 covers a scale that is not a round
        // figure.
        EXPECT_EQ (panel.panel.getTransform(), juce::AffineTransform::scale ((float) width / 680.0f)) << width;
    }
}

// The editor tells the host's window that it is opaque, so the window neither clears nor fills
// beneath it: at every window size and pixel scale it must then paint every pixel itself.
TEST_F (Editor, IsOpaqueAndPaintsEveryPixelOfItsWindow)
{
    EXPECT_TRUE (editor->isOpaque());

    // Widths such as 681 and 907 put the edges off whole pixels at a scale of 1.25 (851.25 and
    // 1133.75), where a last column or row could end up only partly covered.
    for (const int width : { 510, 681, 907, 1360 })
    {
        editor->setBoundsConstrained (editor->getBounds().withWidth (width));

        for (const float scale : { 1.0f, 1.25f, 2.0f })
        {
            const auto image = velmor::test::paintAt (*editor, scale);
            // Counts partly transparent pixels as well as untouched ones, and gives one failure
            // per size instead of one per pixel.
            int uncovered = 0;

            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    uncovered += image.getPixelAt (x, y).getAlpha() < 255 ? 1 : 0;

            EXPECT_EQ (uncovered, 0) << width << " wide at " << scale;
        }
    }
}

TEST_F (Editor, ChildrenCarryTheirNamesAndTheAboutPanelLiesOnTop)
{
    // The search covers direct children only, so each named part must sit on the panel itself, not
    // inside a group.
    for (const auto* id : { "logo", "infoButton", "scopeView", "syncSelector", "waveformSelector", "typeSelector",
                            "rateKnob", "divisionKnob", "widthKnob", "depthKnob", "outputKnob", "aboutPanel" })
        EXPECT_NE (panel.panel.findChildWithID (id), nullptr) << id;

    auto& about = panel.aboutPanel();
    EXPECT_FALSE (about.isVisible());

    for (auto* child : panel.panel.getChildren())
    {
        // A higher child index is nearer the front. The tooltip window is left out because it may
        // lie above the About panel.
        if (child != &about && child != panel.tooltipWindow())
        {
            EXPECT_LT (panel.panel.getIndexOfChildComponent (child), panel.panel.getIndexOfChildComponent (&about))
                << child->getComponentID();
        }
    }
}

TEST_F (Editor, KnobsHaveTheirTextBoxesAndSweep)
{
    for (auto* knob :
         { &panel.rateKnob(), &panel.divisionKnob(), &panel.widthKnob(), &panel.depthKnob(), &panel.outputKnob() })
    {
        SCOPED_TRACE (knob->getComponentID());
        EXPECT_EQ (knob->getTextBoxPosition(), juce::Slider::TextBoxBelow);
        EXPECT_EQ (knob->getTextBoxWidth(), 110);
        EXPECT_EQ (knob->getTextBoxHeight(), 24);
        const auto rotary = knob->getRotaryParameters();
        // Angles run clockwise from the top: the sweep starts at 225 degrees, lower left, and
        // covers 1.5 pi, or 270 degrees, to the lower right. Its middle, 2 pi, points straight up.
        EXPECT_FLOAT_EQ (rotary.startAngleRadians, 1.25f * juce::MathConstants<float>::pi);
        EXPECT_FLOAT_EQ (rotary.endAngleRadians, 2.75f * juce::MathConstants<float>::pi);
        EXPECT_TRUE (rotary.stopAtEnd);
        EXPECT_EQ (knob->getParentComponent(), &panel.panel);
        // A knob without the property yields an empty var, which converts to false, so this also
        // proves that no other knob here is marked bipolar.
        EXPECT_EQ (static_cast<bool> (knob->getProperties()["bipolar"]), knob == &panel.outputKnob());
    }

    // Volume syncs by default: the division knob stands in the rate's place.
    EXPECT_TRUE (panel.divisionKnob().isVisible());
    EXPECT_FALSE (panel.rateKnob().isVisible());
    EXPECT_TRUE (panel.depthKnob().isTextBoxEditable());
    EXPECT_TRUE (panel.outputKnob().isTextBoxEditable());
}

TEST_F (Editor, OutputReturnsToZeroDecibelsOnDoubleClick)
{
    auto& output = panel.outputKnob();
    auto* parameter = processor.apvts.getParameter ("output");
    // The host-side call takes a normalised value, hence the conversion from decibels. No messages
    // are dispatched before the next check, so the knob has to follow the parameter at once.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (6.0f));
    // Without a start away from zero, the double-click could do nothing and the test would still
    // pass.
    ASSERT_DOUBLE_EQ (output.getValue(), 6.0);

    output.mouseDoubleClick (velmor::test::mouseEvent (output, output.getLocalBounds().getCentre().toFloat(), {}, 2));
    EXPECT_DOUBLE_EQ (output.getValue(), 0.0);
    // The reset must reach the parameter too, not just the knob's display.
    EXPECT_FLOAT_EQ (parameter->convertFrom0to1 (parameter->getValue()), 0.0f);
    EXPECT_EQ (output.getTextFromValue (output.getValue()), "0.0 dB");
}

TEST_F (Editor, SelectorsTakeTheirSegmentsAndTheirParameters)
{
    struct Case
    {
        velmor::SegmentSelector* selector;
        int segments, width;
    };

    // With gaps of 4 the segments take 2 x 44 + 4 = 92, 6 x 38 + 20 = 248 and 4 x 56 + 12 = 236
    // units, which fit their columns of 130, 270 and 240.
    const Case cases[] = {
        { &panel.syncSelector(), 2, 44 },
        { &panel.waveformSelector(), 6, 38 },
        { &panel.typeSelector(), 4, 56 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.selector->getComponentID());
        // Stops the test if the count is off, since the bounds of segments 0 and 1 are read next.
        ASSERT_EQ (c.selector->getNumSegments(), c.segments);
        EXPECT_EQ (c.selector->getSegmentBounds (0).getHeight(), 28);
        EXPECT_EQ (c.selector->getSegmentBounds (0).getWidth(), c.width);
        EXPECT_EQ (c.selector->getSegmentBounds (1).getX() - c.selector->getSegmentBounds (0).getRight(), 4);
        EXPECT_TRUE (static_cast<bool> (c.selector->onChange));
    }

    EXPECT_TRUE (static_cast<bool> (panel.waveformSelector().painter));

    // The type selector is the "target" parameter.
    auto& type = panel.typeSelector();
    type.mouseDown (velmor::test::mouseEvent (type, type.getSegmentBounds (3).getCentre().toFloat()));
    // The raw value is the choice's index, not the normalised value, so the last of four segments
    // reads 3 and not 1.
    EXPECT_EQ (processor.apvts.getRawParameterValue ("target")->load(), 3.0f);
    EXPECT_EQ (type.selectedIndex, 3);
}

TEST_F (Editor, InfoButtonOpensTheAboutPanelWithTheBuildsDetails)
{
    auto& info = panel.infoButton();
    info.mouseUp (velmor::test::mouseEvent (info, { 8.0f, 8.0f }));
    EXPECT_TRUE (panel.aboutPanel().isVisible());

    // A url, licences, a heading and the three dependencies compiled in: 152 + 20 + 30 + 4 × 19
    // units of content, centred in the panel.
    ASSERT_EQ (undulor::dependencyCredits().size(), 3);
    // The logo is found by position, so it has to stay the About panel's first child. Its top is
    // where the centred content begins: (460 - 278) / 2 = 91. The count asserted above matters
    // because the 4 x 19 covers the heading and three credits; another dependency would move the
    // logo.
    auto* aboutLogo = panel.aboutPanel().getChildComponent (0);
    ASSERT_NE (dynamic_cast<velmor::Logo*> (aboutLogo), nullptr);
    EXPECT_EQ (aboutLogo->getY(), (460 - 278) / 2);
    EXPECT_NE (panel.aboutPanel().findChildWithID ("licensesLink"), nullptr);
    EXPECT_TRUE (panel.aboutPanel().findChildWithID ("webLink")->isVisible());
}

TEST_F (Editor, LogoDoubleClickResetsTheWindowOnlyWhenHosted)
{
    // Moves the window off its default size first, so that the reset has something to undo.
    editor->setBoundsConstrained (editor->getBounds().withWidth (1020));
    ASSERT_EQ (editor->getWidth(), 1020);

    auto& logo = panel.logo();
    logo.mouseDoubleClick (velmor::test::mouseEvent (logo, { 5.0f, 5.0f }, {}, 2));
    EXPECT_EQ (editor->getWidth(), 680);
    EXPECT_EQ (editor->getHeight(), 460);
    EXPECT_TRUE (editor->getBadge().isVisible());

    // A panel on its own has no reset action: the double-click does nothing.
    UndulorPanel bare (processor);
    UndulorPanelInspector bareParts (bare);
    // Calling an empty std::function throws, so the double-click below also shows that the missing
    // action is checked for before use.
    EXPECT_FALSE (static_cast<bool> (bare.onResetSize));
    bareParts.logo().mouseDoubleClick (velmor::test::mouseEvent (bareParts.logo(), { 5.0f, 5.0f }, {}, 2));
    EXPECT_EQ (bare.getBounds(), Rect (0, 0, 680, 460));
}

TEST_F (Editor, PaintsTitleLabelsAndRulesWhereTheLayoutPutsThem)
{
    // At twice the size, half a unit is a whole pixel, so the rules' edges can be tested exactly.
    const auto image = velmor::test::paintAt (panel.panel, 2.0f);
    const auto background = velmor::Palette::background;

    // The rules: one unit wide, half a unit left of each divider, from 4 below the selector row's
    // top down to the content's bottom.
    for (const int x : { 150, 420 })
    {
        SCOPED_TRACE (x);
        // The rule at 150 spans 149.5 to 150.5 units, which is pixels 299 and 300; pixel 298 is
        // still background. Row 600 lies well inside the rule's height.
        EXPECT_TRUE (velmor::test::pixelIs (image, 2 * x - 1, 2 * 300, velmor::Palette::surface));
        EXPECT_TRUE (velmor::test::pixelIs (image, 2 * x, 2 * 300, velmor::Palette::surface));
        EXPECT_TRUE (velmor::test::pixelIs (image, 2 * x - 2, 2 * 300, background));
        // The top is 267 + 4 = 271 units, pixel row 542: row 543 is inside and 540 above. The
        // bottom is 444, so row 887 is inside and 889 below.
        EXPECT_TRUE (velmor::test::pixelIs (image, 2 * x, 2 * 271 + 1, velmor::Palette::surface));
        EXPECT_TRUE (velmor::test::pixelIs (image, 2 * x, 2 * 271 - 2, background));
        EXPECT_TRUE (velmor::test::pixelIs (image, 2 * x, 2 * 444 - 1, velmor::Palette::surface));
        EXPECT_TRUE (velmor::test::pixelIs (image, 2 * x, 2 * 444 + 1, background));
    }

    // The title ends at the right of its area; the logo holds the left.
    const auto title = panel.titleArea();
    // Looks at the last 60 units of the area. The brightest pixel stands for the text's colour,
    // since the smoothed edges of the letters are darker than their cores on this background.
    const auto titleInk = velmor::test::brightestIn (
        image, Rect (2 * (title.getRight() - 60), 2 * title.getY(), 120, 2 * title.getHeight()));
    EXPECT_TRUE (velmor::test::coloursClose (titleInk, velmor::Palette::text, 12));
    // A point 60 units right of the area's middle must stay empty, between the logo and the title.
    EXPECT_TRUE (velmor::test::pixelIs (image, 2 * (title.getCentreX() + 60), 2 * title.getCentreY(), background));

    // Section labels in strong, knob labels in muted.
    EXPECT_TRUE (velmor::test::coloursClose (velmor::test::brightestIn (image, panel.syncLabelArea() * 2),
                                             velmor::Palette::strong, 12));
    // As the brightest pixel is compared, this also fails if anything brighter than the muted
    // colour is drawn in the label's area.
    EXPECT_TRUE (velmor::test::coloursClose (velmor::test::brightestIn (image, panel.widthLabelArea() * 2),
                                             velmor::Palette::muted, 12));
}

TEST (WaveformIcons, EachShapeFillsItsBoxAndStartsWhereItShould)
{
    // Placed away from the origin, so a path that ignores the segment's position fails. The size
    // is that of one waveform segment.
    const juce::Rectangle<float> segment (100.0f, 50.0f, 38.0f, 28.0f);

    struct Case
    {
        int index;
        // Margin on the left and again on the right, as a fraction of the segment's width.
        float insetX;
        float startY; // in units of the box height, from its top
    };

    const Case cases[] = {
        { undulor::sineWave, 0.2f, 0.5f },  { undulor::triangleWave, 0.2f, 0.5f },
        { undulor::sawUpWave, 0.2f, 1.0f }, { undulor::sawDownWave, 0.2f, 1.0f },
        { undulor::pwmWave, 0.12f, 0.0f },  { undulor::randomWave, 0.2f, 0.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.index);
        const auto path = undulor::waveformIconPath (c.index, segment);
        // For the sine, x runs from 107.6 to 130.4 and y from 57.84 to 70.16. PWM's smaller inset
        // widens its box to 104.56 to 133.44, while the vertical margin of 0.28 is common to all
        // shapes.
        const juce::Rectangle<float> box (segment.getX() + c.insetX * 38.0f, segment.getY() + 0.28f * 28.0f,
                                          38.0f * (1.0f - 2.0f * c.insetX), 28.0f * (1.0f - 2.0f * 0.28f));
        const auto bounds = path.getBounds();
        EXPECT_NEAR (bounds.getX(), box.getX(), 1.0e-3f);
        EXPECT_NEAR (bounds.getRight(), box.getRight(), 1.0e-3f);
        EXPECT_NEAR (bounds.getY(), box.getY(), 1.0e-2f);
        EXPECT_NEAR (bounds.getBottom(), box.getBottom(), 1.0e-2f);

        juce::Path::Iterator it (path);
        // The iterator's fields hold nothing until next() has been called; the first element gives
        // the path's starting point.
        ASSERT_TRUE (it.next());
        EXPECT_EQ (it.elementType, juce::Path::Iterator::startNewSubPath);
        EXPECT_NEAR (it.x1, box.getX(), 1.0e-3f);
        EXPECT_NEAR (it.y1, box.getY() + c.startY * box.getHeight(), 1.0e-3f);
    }

    // Saw Up drops back to the bottom-right corner; a zero-sized segment draws a point, not garbage.
    const auto sawUp = undulor::waveformIconPath (undulor::sawUpWave, segment);
    // The path's current position is where its last line ended: 100 + 30.4 = 130.4 across and 50 +
    // 20.16 = 70.16 down.
    EXPECT_NEAR (sawUp.getCurrentPosition().x, segment.getX() + 0.8f * 38.0f, 1.0e-3f);
    EXPECT_NEAR (sawUp.getCurrentPosition().y, segment.getY() + 0.72f * 28.0f, 1.0e-3f);
    EXPECT_TRUE (undulor::waveformIconPath (undulor::pwmWave, {}).getBounds().isEmpty());
}
} // namespace
