#include "Knob.h"

#include "LookAndFeel.h"

namespace velmor
{
Knob::Knob()
{
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0x00000000));
    setColour (juce::Slider::textBoxTextColourId, Palette::strong);
    hover.onChange = [this] { repaint(); };
    addListener (&otherGestureListener);
}

Knob::~Knob()
{
    removeListener (&otherGestureListener);
}

void Knob::OtherGestures::sliderDragStarted (juce::Slider*)
{
    const bool outsideUserEvents = knob.userEvents == 0;
    counted.push_back (outsideUserEvents);

    if (outsideUserEvents)
        ++knob.otherGestures;
}

void Knob::OtherGestures::sliderDragEnded (juce::Slider*)
{
    if (counted.empty())
        return;

    if (counted.back())
        --knob.otherGestures;

    counted.pop_back();
}

void Knob::setLocked (bool shouldBeLocked)
{
    if (locked == shouldBeLocked)
        return;

    locked = shouldBeLocked;
    updateText();
    setTextBoxIsEditable (! locked);
    setColour (juce::Slider::textBoxTextColourId, locked ? Palette::muted : Palette::strong);
    setMouseCursor (locked ? juce::MouseCursor() : juce::MouseCursor (juce::MouseCursor::ParentCursor));

    if (locked)
        hover.reset();

    passTextBoxClicksWhileLocked();
    repaint();
}

void Knob::lookAndFeelChanged()
{
    // The slider makes its text box anew here (also on every colour change).
    juce::Slider::lookAndFeelChanged();
    passTextBoxClicksWhileLocked();
}

void Knob::passTextBoxClicksWhileLocked()
{
    // A locked knob's value text takes no clicks of its own, so that a click on it reaches the knob
    // and explains the lock as a click on the dial does.
    for (auto* child : getChildren())
        if (auto* textBox = dynamic_cast<juce::Label*> (child))
            textBox->setInterceptsMouseClicks (! locked, ! locked);
}

void Knob::mouseEnter (const juce::MouseEvent& e)
{
    juce::Slider::mouseEnter (e);
    hover.setHovered (! locked);
}

void Knob::mouseExit (const juce::MouseEvent& e)
{
    juce::Slider::mouseExit (e);
    // A drag that began here keeps the highlight while the pointer is outside.
    hover.setHovered (! locked && isMouseButtonDown());
}

void Knob::mouseDown (const juce::MouseEvent& e)
{
    const juce::ScopedValueSetter<int> inUserEvent (userEvents, userEvents + 1);

    if (! locked)
        juce::Slider::mouseDown (e);
    else if (onLockedClick)
        onLockedClick (e);
}

void Knob::mouseDrag (const juce::MouseEvent& e)
{
    const juce::ScopedValueSetter<int> inUserEvent (userEvents, userEvents + 1);

    if (! locked)
        juce::Slider::mouseDrag (e);
}

void Knob::mouseUp (const juce::MouseEvent& e)
{
    const juce::ScopedValueSetter<int> inUserEvent (userEvents, userEvents + 1);

    if (locked)
    {
        hover.setHovered (false);
        return;
    }

    juce::Slider::mouseUp (e);
    // The slider's handlers may have locked the knob meanwhile (through the owner's callbacks).
    hover.setHovered (! locked && isMouseOver());
}

void Knob::mouseDoubleClick (const juce::MouseEvent& e)
{
    const juce::ScopedValueSetter<int> inUserEvent (userEvents, userEvents + 1);

    if (! locked)
        juce::Slider::mouseDoubleClick (e);
}

void Knob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const juce::ScopedValueSetter<int> inUserEvent (userEvents, userEvents + 1);

    if (! locked)
        juce::Slider::mouseWheelMove (e, wheel);
    else if (onLockedClick)
        onLockedClick (e);
}
bool Knob::keyPressed (const juce::KeyPress& key)
{
    const juce::ScopedValueSetter<int> inUserEvent (userEvents, userEvents + 1);
    return juce::Slider::keyPressed (key);
}
} // namespace velmor
