#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace velmor
{
/** A small badge that reports the scale and the pixel size of a window while it is resized: fully
    visible for a second after the last change, then fading out over nine ticks. It lives in window
    pixels, outside any scaled content, and lets every click through to what lies beneath. */
class SizeBadge : public juce::Component, public juce::Timer
{
public:
    SizeBadge();
    ~SizeBadge() override;

    /** Re-texts and re-positions the badge for the window area `area` shown at `scale`; with `show`
        it also becomes visible and starts its hold and fade again. */
    void update (juce::Rectangle<int> area, float scale, bool show);

    void paint (juce::Graphics&) override;

    /** One 30 Hz step of the hold and fade; public so that tests can step it. */
    void timerCallback() override;

    const juce::String& getText() const noexcept
    {
        return text;
    }
    float getAlpha() const noexcept
    {
        return alpha;
    }
    int getHoldTicks() const noexcept
    {
        return holdTicks;
    }

    static constexpr int holdTicksAfterUpdate = 30;
    static constexpr float fadeStep = 0.11111111f;

private:
    juce::String text;
    float alpha = 0.0f;
    int holdTicks = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SizeBadge)
};
} // namespace velmor
