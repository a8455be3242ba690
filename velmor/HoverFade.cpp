#include "HoverFade.h"

#include <cmath>

namespace velmor
{
HoverFade::~HoverFade() = default;

void HoverFade::setHovered (bool shouldBeHovered)
{
    if (hovered == shouldBeHovered)
        return;

    hovered = shouldBeHovered;
    startTimerHz (60);
}

void HoverFade::reset()
{
    hovered = false;
    amount = 0.0f;
    stopTimer();

    if (onChange)
        onChange();
}

void HoverFade::timerCallback()
{
    const float target = hovered ? 1.0f : 0.0f;
    const auto step = (float) (1.0 / (seconds * 60.0));

    amount = amount >= target ? juce::jmax (amount - step, target) : juce::jmin (amount + step, target);

    // Twelve float steps of 1/12 end a hair short of 1; finish there instead of spending one more
    // tick (and repaint) on the rounding error.
    if (std::abs (amount - target) < step * 1.0e-3f)
        amount = target;

    if (onChange)
        onChange();

    if (amount == target)
        stopTimer();
}
} // namespace velmor
