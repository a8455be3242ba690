#pragma once

#include "LookAndFeel.h"
#include "SizeBadge.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>

namespace velmor
{
/** A plug-in window that shows one panel, laid out once at a fixed design size, through a uniform
    scale transform of window width ÷ design width. The window resizes between 0.75 and 2 times the
    design size at the design aspect ratio, and a size badge reports scale and pixels while it does.

    The panel type is constructed with a reference to the processor type, gives itself the design
    size in its constructor and has a public `std::function<void()> onResetSize` that it calls to
    bring the window back to the design size. The processor type has an atomic float `accentHue`. */
template <typename Panel, typename Processor>
class ScaledEditor : public juce::AudioProcessorEditor
{
public:
    static constexpr int designWidth = 680;
    static constexpr int designHeight = 460;
    static constexpr int minimumWidth = 510;
    static constexpr int minimumHeight = 345;
    static constexpr int maximumWidth = 1360;
    static constexpr int maximumHeight = 920;
    static constexpr double aspectRatio = 680.0 / 460.0;

    explicit ScaledEditor (Processor& editedProcessor)
        : juce::AudioProcessorEditor (editedProcessor), panel (editedProcessor)
    {
        // Every window of an instance shows the hue kept in that instance's state.
        lookAndFeel.accentHueSource = [&editedProcessor]
        { return editedProcessor.accentHue.load (std::memory_order_acquire); };
        setLookAndFeel (&lookAndFeel);
        addAndMakeVisible (panel);

        // Every pixel is painted, by paint below or by the panel: the host's window need not fill or
        // clear beneath the editor.
        setOpaque (true);

        setResizable (true, true);
        setResizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);
        getConstrainer()->setFixedAspectRatio (aspectRatio);

        panel.onResetSize = [this] { resetToDesignSize(); };

        // Above the panel and outside its transform: the badge is sized in window pixels.
        addChildComponent (badge);

        // The first layout gives the badge its text and place but does not show it.
        setSize (designWidth, designHeight);
        initialised = true;
    }

    ~ScaledEditor() override
    {
        // Nothing may still use the look and feel when it is destroyed after the panel.
        setLookAndFeel (nullptr);
    }

    void paint (juce::Graphics& g) override
    {
        // The panel fills its own area, so only what it leaves uncovered (at most a seam of a pixel
        // at its edges) is filled here: filling beneath it too would cost a second fill of the whole
        // scope for every frame the scope repaints. Only where window pixels are whole device
        // pixels: elsewhere the panel's edge pixels are partly covered and need the fill beneath.
        const float deviceScale = g.getInternalContext().getPhysicalPixelScaleFactor();

        if (std::abs (deviceScale - std::round (deviceScale)) < 1.0e-3f)
        {
            const auto covered = panel.getBounds().toFloat().transformedBy (panel.getTransform());
            const auto inner = juce::Rectangle<int>::leftTopRightBottom (
                (int) std::ceil (covered.getX()), (int) std::ceil (covered.getY()),
                (int) std::floor (covered.getRight()), (int) std::floor (covered.getBottom()));

            if (! inner.isEmpty())
                g.excludeClipRegion (inner);
        }

        g.fillAll (Palette::background);
    }

    void resized() override
    {
        applyScale();
    }

    /** Back to the design size; the badge shows even when the size was already the design size. */
    void resetToDesignSize()
    {
        setSize (designWidth, designHeight);
        applyScale();
    }

    Panel& getPanel() noexcept
    {
        return panel;
    }
    SizeBadge& getBadge() noexcept
    {
        return badge;
    }
    LookAndFeel& getKitLookAndFeel() noexcept
    {
        return lookAndFeel;
    }

private:
    void applyScale()
    {
        const float scale = (float) getWidth() / (float) designWidth;
        panel.setTransform (juce::AffineTransform::scale (scale));
        badge.update (getLocalBounds(), scale, initialised);
    }

    LookAndFeel lookAndFeel;
    Panel panel;
    SizeBadge badge;
    bool initialised = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScaledEditor)
};
} // namespace velmor
