#pragma once

#include "Links.h"
#include "Logo.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace velmor
{
/** The full licences text in a read-only scrolling box, with a heading and a "Back" link; it
    covers the about panel while open. */
class LicensesView : public juce::Component
{
public:
    explicit LicensesView (juce::String text);
    ~LicensesView() override;

    /** Shows the view at the top of the text, in a text box that exists only while the view is
        open. */
    void open();

    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    void visibilityChanged() override;

    /** Called after the view has hidden itself. */
    std::function<void()> onClose;

private:
    void close();

    juce::String text;
    std::unique_ptr<juce::TextEditor> editor;
    TextLink backLink { "Back" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LicensesView)
};

/** An overlay over the whole editor with the logo, product name, version, product page link,
    credits and licences; a click on its surface or Escape closes it. */
class AboutPanel : public juce::Component
{
public:
    struct Info
    {
        juce::String name;
        juce::String version;        // shown after "Version "
        juce::StringArray credits;   // one line each
        juce::String creditsHeading; // shown only with at least one credit
        juce::String url;            // the product page; empty hides the link
        juce::String licences;       // empty removes the licences link and view
    };

    explicit AboutPanel (Info);
    ~AboutPanel() override;

    /** Opens the panel on its main page with the keyboard focus. */
    void show();

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

private:
    /** The centred column holding everything but the footer note. */
    struct ContentBlock
    {
        int top = 0;
        int height = 0;
    };

    ContentBlock getContentBlock() const;
    bool showsHeading() const;

    Info info;
    Logo logo;
    WebLink webLink;
    TextLink licensesLink { "Licenses" };
    std::unique_ptr<LicensesView> licensesView;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutPanel)
};
} // namespace velmor
