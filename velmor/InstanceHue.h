#pragma once

// The per-instance accent hue as state: its property and how a new instance picks one. Free of the
// GUI, so that state code can use it; the colour rule is InstanceAccent's (LookAndFeel.h).

#include <juce_core/juce_core.h>

namespace velmor
{
struct InstanceHue
{
    /** State property holding an instance's hue. */
    static inline const juce::Identifier propertyId { "accentHue" };

    /** A uniformly random whole number of degrees, as a fraction of a turn (0, 1/360, ... 359/360). */
    static float randomHue();
};
} // namespace velmor
