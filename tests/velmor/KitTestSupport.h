#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Small helpers for driving kit components headless: mouse events sent straight to a component,
// and painting into an image.
namespace kittest
{
inline juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(),
             position,
             juce::ModifierKeys(),
             juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY,
             &component,
             &component,
             now,
             position,
             now,
             clicks,
             false };
}

/** The component and its children painted at `scale` on a transparent image. */
inline juce::Image paintAt (juce::Component& component, float scale = 1.0f)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float)component.getWidth() * scale),
                       juce::roundToInt ((float)component.getHeight() * scale), true);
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

/** True when every channel of `actual` (alpha included) lies within `tolerance` of `expected`. */
inline bool closeTo (juce::Colour actual, juce::Colour expected, int tolerance = 2)
{
    return std::abs (actual.getRed() - expected.getRed()) <= tolerance &&
           std::abs (actual.getGreen() - expected.getGreen()) <= tolerance &&
           std::abs (actual.getBlue() - expected.getBlue()) <= tolerance &&
           std::abs (actual.getAlpha() - expected.getAlpha()) <= tolerance;
}
} // namespace kittest
