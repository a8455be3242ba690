#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace velmor
{
/** Moves a hover highlight between 0 and 1 at 60 Hz, in `seconds` for a full fade. */
class HoverFade : private juce::Timer
{
public:
    HoverFade() = default;
    ~HoverFade() override;

    /** Sets the target; a change starts the fade from wherever the amount is. */
    void setHovered (bool shouldBeHovered);

    /** Drops the highlight to 0 at once and calls onChange. */
    void reset();

    /** One step of the fade; called by the timer, public so that tests can step it. */
    void timerCallback() override;

    using juce::Timer::isTimerRunning;

    std::function<void()> onChange;
    double seconds = 0.2;
    bool hovered = false;
    float amount = 0.0f;
    juce::Colour colour { 0x00000000 };
};
} // namespace velmor
