#pragma once

#include "HoverFade.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace velmor
{
/** The kit's rotary control: lights up towards the accent colour under the pointer and can be locked.
    A locked knob keeps its value and binding but hands mouse-downs and wheel turns, on the dial or
    on its value text, to onLockedClick.
    The look and feel draws it, reading `hover.amount` and `isLocked()`. */
class Knob : public juce::Slider
{
public:
    Knob();
    ~Knob() override;

    /** Locks or unlocks; locking ends any highlight at once. A repeated call changes nothing. */
    void setLocked (bool shouldBeLocked);
    bool isLocked() const noexcept
    {
        return locked;
    }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void lookAndFeelChanged() override;

    /** Called instead of the slider's handling for a mouse-down or a wheel event while locked. */
    std::function<void (const juce::MouseEvent&)> onLockedClick;

    HoverFade hover;

private:
    void passTextBoxClicksWhileLocked();

    bool locked = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
} // namespace velmor
