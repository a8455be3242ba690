#pragma once

#include "HoverFade.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace velmor
{
/** A small outlined circle with a question mark that fades towards the accent colour on hover and
    calls onClick when released over it. */
class InfoButton : public juce::Component
{
public:
    InfoButton();
    ~InfoButton() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** Called on a click. */
    std::function<void()> onClick;

    HoverFade hover;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoButton)
};
} // namespace velmor
