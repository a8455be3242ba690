#include "PluginProcessor.h"

#include "velmor/LookAndFeel.h"

#include <cmath>
#include <string_view>

namespace
{
constexpr juce::uint32 blobMagic = 0x21324356; // "VC2!"

// A saved state is two levels deep (the tree and its PARAM children). JUCE's XML parser recurses
// once per nesting level, so deeply nested data could overflow the host thread's stack: anything
// nested deeper than this is not a state of ours.
constexpr int maxStateNesting = 16;

// The XML text of a blob as JUCE wraps it, or an empty view when the data is not such a blob. A
// length field beyond the data is cut to the data.
std::string_view unwrapBlob (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != blobMagic)
        return {};

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (length <= 0)
        return {};

    return { static_cast<const char*> (data) + 8, (size_t) juce::jmin (sizeInBytes - 8, length) };
}

// Skips from `i` (just after an opening sequence) past the first occurrence of `terminator`.
size_t skipPast (std::string_view text, size_t i, std::string_view terminator)
{
    const auto end = text.find (terminator, i);
    return end == std::string_view::npos ? text.size() : end + terminator.size();
}

// True when the document nests no element deeper than maxStateNesting.
bool isSafeToParse (std::string_view text)
{
    int depth = 0;

    for (size_t i = text.find ('<'); i < text.size(); i = text.find ('<', i))
    {
        const auto rest = text.substr (i);

        if (rest.rfind ("<!--", 0) == 0)
        {
            i = skipPast (text, i + 4, "-->");
        }
        else if (rest.rfind ("<![CDATA[", 0) == 0)
        {
            i = skipPast (text, i + 9, "]]>");
        }
        else if (rest.rfind ("<!", 0) == 0)
        {
            i = skipPast (text, i + 2, ">");
        }
        else if (rest.rfind ("<?", 0) == 0)
        {
            i = skipPast (text, i + 2, "?>");
        }
        else if (rest.rfind ("</", 0) == 0)
        {
            --depth;
            i = skipPast (text, i + 2, ">");
        }
        else
        {
            // An opening tag: find its end, stepping over quoted attribute values.
            char quote = 0;
            size_t j = i + 1;

            for (; j < text.size(); ++j)
            {
                const char c = text[j];

                if (quote != 0)
                {
                    if (c == quote)
                        quote = 0;
                }
                else if (c == '"' || c == '\'')
                {
                    quote = c;
                }
                else if (c == '>')
                {
                    break;
                }
            }

            if (j >= text.size() || text[j - 1] != '/')
                if (++depth > maxStateNesting)
                    return false;

            i = j + 1;
        }
    }

    return true;
}

// Limits a stored number like any out-of-range value; NaN counts as `fallback`.
float limited (double value, float low, float high, float fallback)
{
    return std::isnan (value) ? fallback : juce::jlimit (low, high, (float) value);
}
} // namespace

juce::Identifier UndulorProcessor::scopeMsPropertyId (int mode)
{
    return juce::String (undulor::modePrefixes[(size_t) juce::jlimit (0, undulor::numModes - 1, mode)]) + "ScopeMs";
}

void UndulorProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const juce::ScopedLock lock (stateTreeLock);
    if (auto xml = apvts.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void UndulorProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const juce::ScopedLock lock (stateTreeLock);
    const auto text = unwrapBlob (data, sizeInBytes);

    if (text.empty() || ! isSafeToParse (text))
        return;

    const auto xml = juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (apvts.state.getType().toString()))
        return;

    auto tree = juce::ValueTree::fromXml (*xml);

    if (! tree.isValid())
        return;

    const auto& hueId = velmor::InstanceAccent::propertyId;

    if (! tree.hasProperty (hueId))
    {
        if (apvts.state.hasProperty (hueId))
            tree.setProperty (hueId, apvts.state.getProperty (hueId), nullptr);
        else
            tree.setProperty (hueId, (double) velmor::InstanceAccent::randomHue(), nullptr);
    }

    tree.setProperty ("stateVersion", 1, nullptr);

    // A value that is not a finite number would reach the audio thread unchanged (JUCE's range
    // limiting lets NaN through): such a parameter keeps its current value.
    for (auto child : tree)
    {
        if (! child.hasType ("PARAM") || ! child.hasProperty ("value"))
            continue;

        if (! std::isfinite ((double) child.getProperty ("value")))
            if (auto* parameter = apvts.getParameter (child.getProperty ("id").toString()))
                child.setProperty ("value", (double) parameter->convertFrom0to1 (parameter->getValue()), nullptr);
    }

    cacheStateValues (tree);
    apvts.replaceState (tree);
}

void UndulorProcessor::cacheStateValues (const juce::ValueTree& tree)
{
    const double hue = tree.getProperty (velmor::InstanceAccent::propertyId, 0.0);
    accentHue.store (limited (hue, 0.0f, 1.0f, 0.0f), std::memory_order_release);

    for (int mode = 0; mode < undulor::numModes; ++mode)
    {
        const auto index = (size_t) mode;
        const double ms = tree.getProperty (scopeMsPropertyId (mode), (double) defaultScopeMs[index]);
        scopeMs[index].store (limited (ms, minScopeMs, maxScopeMs[index], minScopeMs));
    }
}
