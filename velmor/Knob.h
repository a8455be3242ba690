#pragma once

#include "HoverFade.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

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

    /** True while the value changes because of the user at this knob: inside its handling of a
        pointer event (press, drag, release, double-click, wheel turn) or a key, or while its typed text
        (or an accessibility client's value) is applied. A value set from elsewhere is not the user's,
        even while the user holds the button down on the knob without moving (a host's automation
        arriving then). */
    bool isChangedByUser() const noexcept
    {
        return userEvents > 0 || otherGestures > 0;
    }

    bool keyPressed (const juce::KeyPress&) override;

    /** Called instead of the slider's handling for a mouse-down or a wheel event while locked. */
    std::function<void (const juce::MouseEvent&)> onLockedClick;

    HoverFade hover;

private:
    void passTextBoxClicksWhileLocked();

    // Drag notifications that begin outside the knob's own pointer and key handling: typed text,
    // accessibility clients.
    struct OtherGestures : juce::Slider::Listener
    {
        explicit OtherGestures (Knob& k) : knob (k) {}
        void sliderValueChanged (juce::Slider*) override {}
        void sliderDragStarted (juce::Slider*) override;
        void sliderDragEnded (juce::Slider*) override;
        Knob& knob;
        std::vector<bool> counted; // per open notification, innermost last
    };

    bool locked = false;
    int userEvents = 0;    // pointer and key handlers under way
    int otherGestures = 0; // open drag notifications that began outside them
    OtherGestures otherGestureListener { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Knob)
};
} // namespace velmor
