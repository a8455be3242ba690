/*
 * Picks a hue using JUCE's shared system random generator.
 */
#include "velmor/InstanceHue.h"

namespace velmor
{
float InstanceHue::randomHue()
{
    return (float) juce::Random::getSystemRandom().nextInt (360) / 360.0f;
}
} // namespace velmor
