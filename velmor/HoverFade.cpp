#include "HoverFade.h"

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

    if (onChange)
        onChange();

    if (amount == target)
        stopTimer();
}
} // namespace velmor
