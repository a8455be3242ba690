#include "LookAndFeel.h"

namespace velmor
{
juce::Font Fonts::regular (float height)
{
    return juce::Font (juce::Font::getDefaultSansSerifFontName(), height, juce::Font::plain);
}

juce::Font Fonts::medium (float height)
{
    return juce::Font (juce::Font::getDefaultSansSerifFontName(), "Medium", height);
}

float InstanceAccent::randomHue()
{
    return (float) juce::Random::getSystemRandom().nextInt (360) / 360.0f;
}

juce::Colour InstanceAccent::colourForHue (float hue)
{
    const float wrapped = hue - std::floor (hue);
    return juce::Colour::fromHSL (std::isfinite (wrapped) ? wrapped : 0.0f, 0.85f, 0.65f, 1.0f);
}

LookAndFeel::LookAndFeel() : fallbackAccentHue (InstanceAccent::randomHue()) {}

LookAndFeel::~LookAndFeel() = default;

juce::Colour LookAndFeel::getAccentColour() const
{
    return InstanceAccent::colourForHue (accentHueSource ? accentHueSource() : fallbackAccentHue);
}

juce::Colour LookAndFeel::accentFor (juce::Component& component)
{
    if (auto* lookAndFeel = dynamic_cast<LookAndFeel*> (&component.getLookAndFeel()))
        return lookAndFeel->getAccentColour();

    return Palette::iconHover;
}
} // namespace velmor
