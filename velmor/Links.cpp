#include "Links.h"

#include "LookAndFeel.h"

namespace velmor
{
namespace
{
void paintLinkText (juce::Graphics& g, juce::Component& link, const juce::String& text, float hoverAmount)
{
    g.setColour (Palette::text.interpolatedWith (LookAndFeel::accentFor (link), hoverAmount));
    g.setFont (Fonts::regular (13.0f));
    g.drawText (text, link.getLocalBounds(), juce::Justification::centred, false);
}
} // namespace

float singleLineWidth (const juce::Font& font, const juce::String& text)
{
    // An empty layout keeps the width it was offered, so it is not measured at all.
    if (text.isEmpty())
        return 0.0f;

    juce::AttributedString attributed;
    attributed.append (text, font);
    attributed.setWordWrap (juce::AttributedString::none);

    juce::TextLayout layout;
    layout.createLayout (attributed, 1.0e6f);
    return layout.getWidth();
}

//==============================================================================
TextLink::TextLink (juce::String textToShow) : text (std::move (textToShow))
{
    hover.onChange = [this] { repaint(); };
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTitle (text);
}

TextLink::~TextLink() = default;

void TextLink::mouseEnter (const juce::MouseEvent&)
{
    hover.setHovered (true);
}

void TextLink::mouseExit (const juce::MouseEvent&)
{
    hover.setHovered (false);
}

void TextLink::mouseUp (const juce::MouseEvent& e)
{
    // Releasing outside the link cancels the click.
    if (! getLocalBounds().toFloat().contains (e.position) || ! onClick)
        return;

    // The click usually hides or covers the link, so no exit may follow: end the highlight now.
    hover.reset();
    onClick();
}

void TextLink::paint (juce::Graphics& g)
{
    paintLinkText (g, *this, text, hover.amount);
}

//==============================================================================
WebLink::WebLink (juce::String address) : url (std::move (address))
{
    hover.onChange = [this] { repaint(); };
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTitle (url);
}

WebLink::~WebLink() = default;

juce::String WebLink::shownAddress (const juce::String& url)
{
    return url.fromFirstOccurrenceOf ("://", false, false).trimCharactersAtEnd ("/");
}

void WebLink::mouseEnter (const juce::MouseEvent&)
{
    hover.setHovered (true);
}

void WebLink::mouseExit (const juce::MouseEvent&)
{
    hover.setHovered (false);
}

void WebLink::mouseUp (const juce::MouseEvent& e)
{
    // Checked against the link's own bounds: Component::contains also asks the window, and so
    // refuses every point while the link is not on screen.
    if (getLocalBounds().toFloat().contains (e.position) && launch)
        launch (juce::URL (url));
}

void WebLink::paint (juce::Graphics& g)
{
    paintLinkText (g, *this, shownAddress (url), hover.amount);
}
} // namespace velmor
