#pragma once

#include "HoverFade.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace velmor
{
/** Width of `text` laid out on one line in `font`; 0 for an empty text. */
float singleLineWidth (const juce::Font& font, const juce::String& text);

/** A text that runs `onClick` when clicked; it fades towards the accent colour on hover. */
class TextLink : public juce::Component
{
public:
    explicit TextLink (juce::String text);
    ~TextLink() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    const juce::String& getText() const noexcept
    {
        return text;
    }
    const HoverFade& getHover() const noexcept
    {
        return hover;
    }

    std::function<void()> onClick;

private:
    juce::String text;
    HoverFade hover;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextLink)
};

/** A web address shown without its scheme; a click opens it in the system's browser. */
class WebLink : public juce::Component
{
public:
    explicit WebLink (juce::String url);
    ~WebLink() override;

    /** The address as shown: what follows the first "://", without trailing slashes; empty if the
        url has no "://". */
    static juce::String shownAddress (const juce::String& url);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    const juce::String& getUrl() const noexcept
    {
        return url;
    }
    const HoverFade& getHover() const noexcept
    {
        return hover;
    }

    /** Hands the address to the platform; replaceable so that tests can watch it instead. */
    std::function<void (const juce::URL&)> launch = [] (const juce::URL& address) { address.launchInDefaultBrowser(); };

private:
    juce::String url;
    HoverFade hover;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WebLink)
};
} // namespace velmor
