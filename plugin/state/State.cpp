#include "plugin/state/State.h"
#include "plugin/state/SafeXml.h"
#include "plugin/state/Utf8.h"

#include "velmor/InstanceHue.h"

#include <cmath>

namespace
{
constexpr int stateVersion = 1;

// A state without a hue keeps the instance's (or, when the instance has none, draws one).
void keepInstanceHue (juce::ValueTree& tree, const juce::ValueTree& current)
{
    const auto& hueId = velmor::InstanceHue::propertyId;

    if (tree.hasProperty (hueId))
        return;

    if (current.hasProperty (hueId))
        tree.setProperty (hueId, current.getProperty (hueId), nullptr);
    else
        tree.setProperty (hueId, (double) velmor::InstanceHue::randomHue(), nullptr);
}

// A value outside the parameter's range is limited to it. One that is not a finite number would
// reach the audio thread unchanged (JUCE's range limiting lets NaN through): such a parameter keeps
// its current value. JUCE applies the value of any child whose id names a parameter, whatever the
// child's type, so every child is checked.
// The value a parameter ends up holding when a state gives it `value`. JUCE hands a stored value over
// as convertFrom0to1 (convertTo0to1 (value)); in single precision, through a skewed range, that can
// land a few steps of a float away, and handing the result over again can move it once more. Taken
// until it no longer moves, so that a fresh instance restoring a saved copy holds exactly what the
// saving one held.
double heldValueFor (const juce::RangedAudioParameter& parameter, double value)
{
    auto held = (float) value;

    for (int step = 0; step < 8; ++step)
    {
        const float next = parameter.convertFrom0to1 (parameter.convertTo0to1 (held));

        if (next == held)
            break;

        held = next;
    }

    return (double) held;
}

void limitValues (juce::ValueTree& tree, const juce::AudioProcessorValueTreeState& parameters)
{
    for (auto child : tree)
    {
        if (! child.hasProperty ("value"))
            continue;

        auto* parameter = parameters.getParameter (child.getProperty ("id").toString());

        if (parameter == nullptr)
            continue;

        const double stored = child.getProperty ("value");
        const auto& range = parameter->getNormalisableRange();
        const double value = heldValueFor (
            *parameter, std::isfinite (stored) ? juce::jlimit ((double) range.start, (double) range.end, stored)
                                               : (double) parameter->convertFrom0to1 (parameter->getValue()));

        if (! (value == stored))
            child.setProperty ("value", value, nullptr);
    }
}
} // namespace

namespace undulor::state
{
void write (juce::AudioProcessorValueTreeState& parameters, juce::MemoryBlock& destData)
{
    if (auto xml = parameters.copyState().createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destData);
}

juce::ValueTree read (const void* data, int sizeInBytes, const juce::Identifier& type)
{
    const auto text = safexml::unwrapBlob (data, sizeInBytes);

    // Text that is not well-formed UTF-8 is not a state of ours: JUCE's string conversion asserts on it
    // or, for overlong forms, cuts characters in half.
    if (text.empty() || ! isWellFormedUtf8 (text) || ! safexml::isSafeToParse (text))
        return {};

    const auto xml = juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (type.toString()))
        return {};

    safexml::prepareForTree (*xml);
    return juce::ValueTree::fromXml (*xml);
}

void stampVersion (juce::ValueTree& tree)
{
    tree.setProperty ("stateVersion", stateVersion, nullptr);
}

void limitToParameters (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters)
{
    keepInstanceHue (tree, parameters.state);
    stampVersion (tree);
    limitValues (tree, parameters);
}

void writeBackHeldValues (juce::AudioProcessorValueTreeState& parameters)
{
    // Once replaced, the tree belongs to the value-tree state, whose timer writes into it on the
    // message thread: what follows works on a copy taken under its lock.
    auto restored = parameters.copyState();

    // A stored value the parameter cannot hold exactly (a number between two floats, say) stays in the
    // tree as it was written while the parameter takes the nearest value it can hold; when that equals
    // the value it held before, JUCE never writes it back, and a saved copy would differ from what the
    // instance plays. The tree is replaced once more with the values the parameters hold, which changes
    // no parameter.
    bool adjusted = false;

    for (auto* parameter : parameters.processor.getParameters())
    {
        const auto id = static_cast<juce::RangedAudioParameter*> (parameter)->getParameterID();
        auto child = restored.getChildWithProperty ("id", id);
        const float held = parameters.getRawParameterValue (id)->load();

        if (child.isValid() && (float) (double) child.getProperty ("value") != held)
        {
            child.setProperty ("value", (double) held, nullptr);
            adjusted = true;
        }
    }

    if (adjusted)
        parameters.replaceState (restored);
}
} // namespace undulor::state
