#pragma once

// Helpers for driving kit components headless: synthetic mouse events, painting into an image,
// counting repaints, and a processor that owns real parameters.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace juce
{
// JUCE's internal Linux dispatcher; the public dispatch loop is compiled out in this build.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace velmor::test
{
/** A mouse event on `component` at `position`; each call gets a later time so that JUCE never
    drops it as a duplicate wheel event. */
inline juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position,
                                    juce::ModifierKeys mods = {}, int clicks = 1)
{
    static juce::int64 tick = 0;
    const auto time = juce::Time (++tick * 1000);
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component,
                             time, position, time, clicks, false);
}

/** A drag event whose press happened at `downPosition`. */
inline juce::MouseEvent dragEvent (juce::Component& component, juce::Point<float> downPosition,
                                   juce::Point<float> position)
{
    const auto time = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component,
                             time, downPosition, time, 1, true);
}

inline juce::MouseWheelDetails wheelUp()
{
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.5f;
    return wheel;
}

/** Paints `component` and its children over an opaque background. */
inline juce::Image paintToImage (juce::Component& component, juce::Colour background)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (component.getWidth(), 1), juce::jmax (component.getHeight(), 1),
                       true);
    juce::Graphics g (image);
    g.fillAll (background);
    component.paintEntireComponent (g, false);
    return image;
}

inline bool coloursClose (juce::Colour a, juce::Colour b, int tolerance = 4)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

/** coloursClose, alpha included. */
inline bool closeTo (juce::Colour actual, juce::Colour expected, int tolerance = 2)
{
    return coloursClose (actual, expected, tolerance) &&
           std::abs (actual.getAlpha() - expected.getAlpha()) <= tolerance;
}

/** `component` and its children painted at `scale` on a transparent image. */
inline juce::Image paintAt (juce::Component& component, float scale = 1.0f)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) component.getWidth() * scale),
                       juce::roundToInt ((float) component.getHeight() * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    component.paintEntireComponent (g, true);
    return image;
}

/** The brightest pixel in an area: the fully covered part of anti-aliased text or shapes. */
inline juce::Colour brightestIn (const juce::Image& image, juce::Rectangle<int> area)
{
    juce::Colour brightest;
    int best = -1;
    const auto clipped = area.getIntersection (image.getBounds());

    for (int y = clipped.getY(); y < clipped.getBottom(); ++y)
        for (int x = clipped.getX(); x < clipped.getRight(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            const auto sum = pixel.getRed() + pixel.getGreen() + pixel.getBlue() + pixel.getAlpha();

            if (sum > best)
            {
                best = sum;
                brightest = pixel;
            }
        }

    return brightest;
}

/** Compares a pixel with a colour, channel by channel, and names both on failure. */
inline ::testing::AssertionResult pixelIs (const juce::Image& image, int x, int y, juce::Colour expected,
                                           int tolerance = 4)
{
    const auto actual = image.getPixelAt (x, y);

    if (coloursClose (actual, expected, tolerance))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << actual.toDisplayString (true)
                                         << ", expected " << expected.toDisplayString (true);
}

inline int countPixelsNear (const juce::Image& image, juce::Colour colour, int tolerance)
{
    int count = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (coloursClose (image.getPixelAt (x, y), colour, tolerance))
                ++count;

    return count;
}

/** Counts the repaints that reach the component it is attached to (directly or from a child).
    `setCachedComponentImage` hands it to that component, which deletes it. */
struct RepaintCounter : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        ++count;
        return true;
    }
    bool invalidate (const juce::Rectangle<int>&) override
    {
        ++count;
        return true;
    }
    void releaseResources() override {}

    int count = 0;
};

/** Runs the message loop until nothing is pending. */
inline void dispatchPendingMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

/** A processor that only owns parameters, so that they have a real host-facing owner. */
class ParameterHolder : public juce::AudioProcessor
{
public:
    const juce::String getName() const override
    {
        return "ParameterHolder";
    }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override
    {
        return 0.0;
    }
    bool acceptsMidi() const override
    {
        return false;
    }
    bool producesMidi() const override
    {
        return false;
    }
    juce::AudioProcessorEditor* createEditor() override
    {
        return nullptr;
    }
    bool hasEditor() const override
    {
        return false;
    }
    int getNumPrograms() override
    {
        return 1;
    }
    int getCurrentProgram() override
    {
        return 0;
    }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override
    {
        return {};
    }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

/** Records what a host would see of a parameter: gestures and values, in order. */
struct GestureRecorder : juce::AudioProcessorParameter::Listener
{
    explicit GestureRecorder (juce::AudioProcessorParameter& p) : parameter (p)
    {
        parameter.addListener (this);
    }
    ~GestureRecorder() override
    {
        parameter.removeListener (this);
    }

    void parameterValueChanged (int, float newValue) override
    {
        events.push_back ("value " + juce::String (newValue, 3).toStdString());
    }
    void parameterGestureChanged (int, bool starting) override
    {
        events.push_back (starting ? "begin" : "end");
    }

    juce::AudioProcessorParameter& parameter;
    std::vector<std::string> events;
};
} // namespace velmor::test
