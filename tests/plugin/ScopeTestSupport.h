#pragma once

// Helpers for the scope view's tests: access to its label and editor, a processor whose capture
// rings and counts a test writes itself, and the view painted into an image.

#include "plugin/gui/ScopeView.h"
#include "tests/velmor/KitTestSupport.h"
#include "velmor/LookAndFeel.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

/** Reaches the view's label and its duration editor. */
struct ScopeViewInspector
{
    explicit ScopeViewInspector (ScopeView& v) : view (v) {}

    juce::Rectangle<float> durationBounds() const
    {
        return view.durationBounds;
    }
    juce::TextEditor* durationEditor() const
    {
        return view.durationEditor.get();
    }
    int editedMode() const
    {
        return view.editedMode;
    }

    /** One tick of the view's 60 Hz timer. */
    void tick()
    {
        view.timerCallback();
    }
    /** The timer's rate now. */
    int timerHz() const
    {
        return 1000 / std::max (view.getTimerInterval(), 1);
    }
    /** Repaints the timer has asked for so far. */
    long long framesAsked() const
    {
        return view.framesAsked;
    }
    /** Frames drawn by moving the columns of the last one on. */
    long long framesScrolled() const
    {
        return view.framesScrolled;
    }
    /** The areas the last tick asked to repaint, in the view's units. */
    const juce::RectangleList<int>& askedLastTick() const
    {
        return view.askedLastTick;
    }
    /** Paints with JUCE's vector drawing only, the way taken where the view's pixels do not match
        device pixels one to one. */
    void paintDirect (juce::Graphics& g)
    {
        view.paintDirect (g, view.makeFrame());
    }

    ScopeView& view;
};

namespace undulor::test
{
using Rings = UndulorProcessor::ScopeBuffers;
using Signal = std::function<float (long long count)>;

/** A black background: the palette's dark colours stand out against it. */
inline const juce::Colour backdrop { 0xff000000 };

/** A processor with a scope view of the design size (640 x 193) on it. Tests write the rings and
    publish the counts themselves, as the audio thread would. */
class ScopeFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view = std::make_unique<ScopeView> (processor);
        view->setSize (640, 193);
    }

    void TearDown() override
    {
        view.reset();
        velmor::test::dispatchPendingMessages();
    }

    Rings& rings()
    {
        return *processor.liveScopeBuffers.load();
    }

    void setMode (int mode)
    {
        auto* target = processor.apvts.getParameter ("target");
        target->setValueNotifyingHost (target->convertTo0to1 ((float) mode));
    }

    /** Full-rate rings over the counts [from, to): the input, and the same output in both channels. */
    void writeFullRate (long long from, long long to, const Signal& input, const Signal& output)
    {
        auto& r = rings();
        for (long long count = from; count < to; ++count)
        {
            const auto slot = (size_t) (count & Rings::fullMask);
            r.input[slot] = input (count);
            r.left[slot] = r.right[slot] = output (count);
        }
    }

    /** Every decimated ring (minimum and maximum alike) at `value` over the frames [from, to). */
    void writeDecimated (long long from, long long to, float value)
    {
        auto& r = rings();
        for (long long frame = from; frame < to; ++frame)
        {
            const auto slot = (size_t) (frame & Rings::decimatedMask);
            for (auto* ring : { &r.inputMin, &r.inputMax, &r.outputMin, &r.outputMax, &r.leftMin, &r.leftMax,
                                &r.rightMin, &r.rightMax })
                (*ring)[slot] = value;
        }
    }

    void publishFullRate (long long writeCount, long long restart)
    {
        processor.scopeFullRestartPos.store ((std::uint64_t) restart);
        processor.scopeFullWritePos.store ((std::uint64_t) writeCount);
    }

    void publishDecimated (long long writeCount, long long restart)
    {
        processor.scopeDecimatedRestartPos.store ((std::uint64_t) restart);
        processor.scopeDecimatedWritePos.store ((std::uint64_t) writeCount);
    }

    /** The view alone (without an open editor) at `scale`, over the black backdrop. */
    juce::Image paint (float scale = 1.0f)
    {
        return paintView (*view, scale);
    }

    static juce::Image paintView (ScopeView& shown, float scale)
    {
        juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) shown.getWidth() * scale),
                           juce::roundToInt ((float) shown.getHeight() * scale), true);
        juce::Graphics g (image);
        g.fillAll (backdrop);
        g.addTransform (juce::AffineTransform::scale (scale));
        shown.paint (g);
        return image;
    }

    UndulorProcessor processor;
    std::unique_ptr<ScopeView> view;
};

/** Brighter than anything the grid or the tracks draw: a trace, a dot or text. */
inline bool isBright (juce::Colour pixel)
{
    return std::max ({ pixel.getRed(), pixel.getGreen(), pixel.getBlue() }) > 0x48;
}

inline int countBright (const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;
    const auto clipped = area.getIntersection (image.getBounds());

    for (int y = clipped.getY(); y < clipped.getBottom(); ++y)
        for (int x = clipped.getX(); x < clipped.getRight(); ++x)
            if (isBright (image.getPixelAt (x, y)))
                ++count;

    return count;
}
} // namespace undulor::test
