/*
 * Builds the about overlay and the licences page that lies over it. The outer panel owns that page
 * and creates it only when there is licence text; the licences link opens it, and closing it hands
 * the keyboard focus back to the panel. Painting and child layout both start from the same
 * computed block, so the painted rows and the separately placed links line up only while their
 * numbers agree.
 */
#include "AboutPanel.h"

#include "LookAndFeel.h"

namespace velmor
{
namespace
{
bool isPlainEscape (const juce::KeyPress& key)
{
    // isKeyCode compares the key alone, so the modifiers are checked separately: Shift+Escape is
    // not accepted.
    const auto modifiers = key.getModifiers();
    return key.isKeyCode (juce::KeyPress::escapeKey) && ! modifiers.isShiftDown() && ! modifiers.isCtrlDown() &&
           ! modifiers.isAltDown() && ! modifiers.isCommandDown();
}

int roundedTextWidth (const juce::String& text)
{
    // The same font as paintLinkText in Links.cpp uses; if the two differ, link bounds no longer
    // fit the drawn text.
    return juce::roundToInt (singleLineWidth (Fonts::regular (13.0f), text));
}
} // namespace

//==============================================================================
LicensesView::LicensesView (juce::String licencesText) : text (std::move (licencesText))
{
    setWantsKeyboardFocus (true);

    backLink.setComponentID ("licensesBack");
    backLink.onClick = [this] { close(); };

    addAndMakeVisible (backLink);
    setVisible (false);
}

LicensesView::~LicensesView() = default;

void LicensesView::open()
{
    setVisible (true);
    toFront (false);

    // The text box exists only while the view is open: a JUCE text editor asks the windowing system
    // where the pointer is many times a second for as long as it exists. The text is long, so it is
    // laid out only when someone asks to read it, and it starts at the top each time.
    if (editor == nullptr)
    {
        editor = std::make_unique<juce::TextEditor>();
        editor->setComponentID ("licensesText");
        editor->setMultiLine (true, true);
        editor->setReadOnly (true);
        editor->setCaretVisible (false);
        editor->setScrollbarsShown (true);
        editor->setScrollBarThickness (8);
        editor->setPopupMenuEnabled (false);
        editor->setFont (Fonts::regular (12.0f));

        // With these transparent, the background that paint() fills shows through the text box.
        for (auto id : { juce::TextEditor::backgroundColourId, juce::TextEditor::outlineColourId,
                         juce::TextEditor::focusedOutlineColourId, juce::TextEditor::shadowColourId })
            editor->setColour (id, juce::Colours::transparentBlack);

        editor->setColour (juce::TextEditor::textColourId, Palette::text);

        // The scroll bar belongs to a viewport inside the text box, so it is found by searching
        // the box's children.
        for (auto* child : editor->getChildren())
            if (auto* viewport = dynamic_cast<juce::Viewport*> (child))
                viewport->getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, Palette::muted);

        addAndMakeVisible (*editor);
        // Bounds are given to the text box only in resized(), which skips it while it does not
        // exist, so the new box needs this call.
        resized();
        // The editor applies its font and text colour to text as it is added, so the text goes in
        // after both are set.
        editor->setText (text, false);
        editor->moveCaretToTop (false);
    }

    if (isShowing())
        editor->grabKeyboardFocus();
}

void LicensesView::visibilityChanged()
{
    if (! isVisible())
        editor.reset();
}

void LicensesView::close()
{
    // Hiding runs visibilityChanged(), so the text box is already gone when onClose moves the
    // focus.
    setVisible (false);

    if (onClose)
        onClose();
}

void LicensesView::paint (juce::Graphics& g)
{
    g.fillAll (Palette::background);
    g.setColour (Palette::strong);
    g.setFont (Fonts::medium (14.5f).withExtraKerningFactor (0.16f));
    g.drawText ("LICENSES", 0, 0, getWidth(), juce::jmin (getHeight(), 56), juce::Justification::centred, false);
}

bool LicensesView::keyPressed (const juce::KeyPress& key)
{
    if (isPlainEscape (key))
    {
        // Returning true stops the key here; otherwise it would travel on to the parent panel,
        // whose own handler would close that too.
        close();
        return true;
    }

    // Command shortcuts stop here, so that none reaches the host while the text is being read.
    return key.getModifiers().isCommandDown();
}

void LicensesView::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();
    // Header and footer are taken from the height first and the text box gets the rest. At 800 by
    // 400 the header is 56 and the footer 48, leaving a box 600 wide and 296 high at x 100, with
    // the link at y 365.
    const auto header = juce::jmin (height, 56);
    const auto rest = height - header;
    const auto footer = juce::jmin (rest, 48);

    const auto editorWidth = juce::jmin (width, 640) - 40;

    if (editor != nullptr)
        editor->setBounds ((width - editorWidth) / 2, header, editorWidth, rest - footer);

    const auto backWidth = roundedTextWidth (backLink.getText()) + 12;
    backLink.setBounds ((width - backWidth) / 2, height - footer + (footer - 22) / 2, backWidth, 22);
}

//==============================================================================
AboutPanel::AboutPanel (Info infoToShow) : info (std::move (infoToShow)), logo (Palette::text), webLink (info.url)
{
    setWantsKeyboardFocus (true);
    setVisible (false);

    addAndMakeVisible (logo);

    webLink.setComponentID ("webLink");
    addChildComponent (webLink);
    webLink.setVisible (info.url.isNotEmpty());

    // Without licence text licensesView stays null, and the other methods test that pointer to
    // leave out the link's space and layout.
    if (info.licences.isEmpty())
        return;

    licensesLink.setComponentID ("licensesLink");
    licensesLink.onClick = [this] { licensesView->open(); };
    addAndMakeVisible (licensesLink);

    licensesView = std::make_unique<LicensesView> (info.licences);
    licensesView->setComponentID ("licensesView");
    licensesView->onClose = [this]
    {
        if (isShowing())
            grabKeyboardFocus();
    };
    addChildComponent (*licensesView);
}

AboutPanel::~AboutPanel() = default;

void AboutPanel::show()
{
    // Hiding the panel leaves a child's own visible flag alone, so the licences page is hidden
    // explicitly to open on the main page.
    if (licensesView != nullptr)
        licensesView->setVisible (false);

    setVisible (true);
    toFront (true);

    // Focus can only go to a component on screen (JUCE asserts otherwise, and ignores the request).
    if (isShowing())
        grabKeyboardFocus();
}

bool AboutPanel::showsHeading() const
{
    return info.creditsHeading.isNotEmpty() && ! info.credits.isEmpty();
}

AboutPanel::ContentBlock AboutPanel::getContentBlock() const
{
    const auto textLines = info.credits.size() + (showsHeading() ? 1 : 0);
    // 152 is the logo space 92, name 24, version 22 and gap 14. With a url, licences, a heading
    // and three credits the height is 152 + 20 + 30 + 76 = 278, so a panel 400 high has its block
    // at 61. A row changed in paint() must change here too.
    const auto height = 152 + (info.url.isNotEmpty() ? 20 : 0) + (licensesView != nullptr ? 30 : 0) + 19 * textLines;
    return { (getHeight() - height) / 2, height };
}

void AboutPanel::mouseUp (const juce::MouseEvent&)
{
    // Only clicks on the panel's own surface arrive here; its children take their own.
    setVisible (false);
}

void AboutPanel::paint (juce::Graphics& g)
{
    g.fillAll (Palette::background);

    const auto width = getWidth();
    const auto block = getContentBlock();
    const auto logoSpace = juce::jmin (block.height, 92);
    // For that block at 61 the name starts at 153, the version at 177, the web link's place at 199
    // and the heading at 233; the credits end at 309, leaving 30 for the licences link.
    auto y = block.top + logoSpace;
    auto remaining = block.height - logoSpace;

    // Rows run down the block; a row never takes more than what is left of it.
    const auto nextRow = [&] (int rowHeight)
    {
        rowHeight = juce::jmin (remaining, rowHeight);
        const juce::Rectangle<int> row (0, y, width, rowHeight);
        y += rowHeight;
        remaining -= rowHeight;
        return row;
    };

    g.setColour (Palette::strong);
    g.setFont (Fonts::medium (18.0f).withExtraKerningFactor (0.14f));
    g.drawText (info.name, nextRow (24), juce::Justification::centred, true);

    g.setColour (Palette::text);
    g.setFont (Fonts::regular (13.0f));
    g.drawText ("Version " + info.version, nextRow (22), juce::Justification::centred, true);

    if (info.url.isNotEmpty())
        nextRow (20); // the web link's place

    nextRow (14);

    if (showsHeading())
        g.drawText (info.creditsHeading, nextRow (19), juce::Justification::centred, true);

    g.setColour (Palette::muted);

    for (const auto& credit : info.credits)
        g.drawText (credit, nextRow (19), juce::Justification::centred, true);

    const auto footerHeight = juce::jmin (getHeight(), 36);
    g.setColour (Palette::muted.withMultipliedAlpha (0.7f));
    g.setFont (Fonts::regular (10.0f).withExtraKerningFactor (0.08f));
    g.drawText ("click anywhere to close", 0, getHeight() - footerHeight, width, footerHeight,
                juce::Justification::centred, true);
}

bool AboutPanel::keyPressed (const juce::KeyPress& key)
{
    if (! isPlainEscape (key))
        return false;

    setVisible (false);
    return true;
}

void AboutPanel::resized()
{
    const auto width = getWidth();
    const auto block = getContentBlock();

    const auto artwork = logo.getContentBounds();
    // Scales the width to a height of 64, keeping proportions: artwork of 120 by 40 becomes 192
    // wide. Artwork without height gets width 0 instead of a division by zero.
    const auto logoWidth =
        artwork.getHeight() > 0.0f ? juce::roundToInt (artwork.getWidth() / artwork.getHeight() * 64.0f) : 0;
    logo.setBounds ((width - logoWidth) / 2, block.top, logoWidth, 64);

    const auto addressWidth = roundedTextWidth (WebLink::shownAddress (info.url)) + 2;
    // 138 is the logo space, name and version (92 + 24 + 22), which puts the link on the row
    // paint() skips for it.
    webLink.setBounds ((width - addressWidth) / 2, block.top + 138, addressWidth, 20);

    if (licensesView == nullptr)
        return;

    const auto linkWidth = roundedTextWidth (licensesLink.getText()) + 12;
    // The link takes the bottom 20 of the 30 reserved for it, leaving a gap of 10 below the
    // credits.
    licensesLink.setBounds ((width - linkWidth) / 2, block.top + block.height - 20, linkWidth, 20);
    licensesView->setBounds (getLocalBounds());
}
} // namespace velmor
