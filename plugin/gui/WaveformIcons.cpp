/*
 * Draws a waveform icon by insetting the given area, sampling one shape across it from left to
 * right, and stroking the resulting open path. The path and the pulse's caption take their
 * geometry from the same box calculation, so the text follows the outline at any size. Neither
 * sets a colour: the caller's current one in the graphics context applies.
 */
#include "plugin/gui/WaveformIcons.h"

#include "plugin/params/Parameters.h"
#include "velmor/LookAndFeel.h"

#include <cmath>

namespace undulor
{
namespace
{
// A multiple of 4, so the triangle's corners at t = 0.25 and 0.75 fall exactly on points 16 and 48
// and are not cut off.
constexpr int iconSegments = 64;

struct IconBox
{
    float left, top, width, height, centreY;

    // Maps 1 to the box's top and -1 to its bottom; the minus is there because y grows downwards.
    float yOf (float value) const noexcept
    {
        return centreY - value * height / 2.0f;
    }
};

IconBox iconBox (int index, juce::Rectangle<float> area)
{
    // The pulse gets more room: its caption sits beside it.
    const float insetX = (index == pwmWave ? 0.12f : 0.2f) * area.getWidth();
    const float insetY = 0.28f * area.getHeight();
    const float width = juce::jmax (area.getWidth() - 2.0f * insetX, 0.0f);
    const float height = juce::jmax (area.getHeight() - 2.0f * insetY, 0.0f);
    const float top = area.getY() + insetY;
    return { area.getX() + insetX, top, width, height, top + height / 2.0f };
}

// One cycle for t from 0 to 1, within -1 to 1. The random shape is handled by the caller and would
// come out as a sine here.
float shapeValue (int index, float t)
{
    constexpr auto twoPi = juce::MathConstants<float>::twoPi;

    switch (index)
    {
        case triangleWave:
            return t < 0.25f ? 4.0f * t : (t < 0.75f ? 2.0f - 4.0f * t : 4.0f * t - 4.0f);
        case sawUpWave:
            return 2.0f * t - 1.0f;
        case sawDownWave:
            return 1.0f - 2.0f * t;
        case pwmWave:
            return t < 0.25f ? 1.0f : -1.0f;
        case sineWave:
        default:
            return std::sin (twoPi * t);
    }
}
} // namespace

juce::Path waveformIconPath (int index, juce::Rectangle<float> area)
{
    const auto box = iconBox (index, area);
    const float bottom = box.centreY + box.height / 2.0f;
    const float top = box.centreY - box.height / 2.0f;
    juce::Path path;

    switch (index)
    {
        // The upright edge comes first, so the ramp then falls from the top.
        case sawDownWave:
            path.startNewSubPath (box.left, bottom);
            path.lineTo (box.left, top);
            break;
        case pwmWave:
            path.startNewSubPath (box.left, top);
            break;
        case sawUpWave:
            path.startNewSubPath (box.left, bottom);
            break;
        default:
            path.startNewSubPath (box.left, box.centreY);
            break;
    }

    for (int j = 1; j <= iconSegments; ++j)
    {
        const float x = box.left + box.width * (float) j / (float) iconSegments;

        if (index == randomWave)
        {
            // Two sine cycles of different height: a level that changes from cycle to cycle.
            const float u = 2.0f * (float) j / (float) iconSegments;
            // The height changes at j = 32, where u = 1 and the sine is back at about zero, so the
            // cycles join without a step.
            const float amplitude = u < 1.0f ? 1.0f : 0.45f;
            path.lineTo (x, box.yOf (amplitude * std::sin (juce::MathConstants<float>::twoPi * u)));
        }
        else
        {
            const float t = juce::jmin ((float) j / (float) iconSegments, 0.9999f);
            path.lineTo (x, box.yOf (shapeValue (index, t)));
        }
    }

    // The samples end near the top right; this adds the closing drop.
    if (index == sawUpWave)
        path.lineTo (box.left + box.width, bottom);

    return path;
}

void paintWaveformIcon (juce::Graphics& g, int index, juce::Rectangle<float> area)
{
    g.strokePath (waveformIconPath (index, area),
                  juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    if (index == pwmWave)
    {
        const auto box = iconBox (index, area);
        g.setFont (velmor::Fonts::medium (8.0f));
        // Fits the low part after the pulse's first quarter: in a box 40 wide it starts 11 in and
        // is 29 wide, ending at the right edge.
        g.drawText ("PWM",
                    juce::Rectangle<float> (box.left + box.width / 4.0f + 1.0f, box.top - 1.0f,
                                            juce::jmax (0.75f * box.width - 1.0f, 0.0f),
                                            juce::jmax (box.height - 1.0f, 0.0f)),
                    juce::Justification::centred, false);
    }
}
} // namespace undulor
