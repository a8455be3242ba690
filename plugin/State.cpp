#include "PluginProcessor.h"

#include "velmor/LookAndFeel.h"

#include <cmath>

namespace
{
constexpr juce::uint32 blobMagic = 0x21324356; // "VC2!"

// A saved state is two levels deep (the tree and its PARAM children). JUCE's XML parser recurses
// once per nesting level, so deeply nested data could overflow the host thread's stack: anything
// nested deeper than this is not a state of ours.
constexpr int maxStateNesting = 16;

juce::String unwrapBlob (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != blobMagic)
        return {};

    const auto length = (int)juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (length <= 0)
        return {};

    return juce::String::fromUTF8 (static_cast<const char*> (data) + 8, juce::jmin (sizeInBytes - 8, length));
}

// Skips from `i` (just after an opening sequence) past the first occurrence of `terminator`.
int skipPast (const juce::String& text, int i, const char* terminator)
{
    const int end = text.indexOf (i, terminator);
    return end < 0 ? text.length() : end + (int)std::strlen (terminator);
}

// True when the document can safely be handed to JUCE's parser: no element nesting deeper than
// maxStateNesting, and no document type declaration (a state never has one, and JUCE expands the
// entities such a declaration defines recursively and without limit).
bool isSafeToParse (const juce::String& text)
{
    int depth = 0;
    const int length = text.length();
    auto p = text.getCharPointer();

    for (int i = 0; i < length;)
    {
        if (p[i] != '<')
        {
            ++i;
            continue;
        }

        if (text.substring (i, i + 4) == "<!--")
        {
            i = skipPast (text, i + 4, "-->");
        }
        else if (text.substring (i, i + 9) == "<![CDATA[")
        {
            i = skipPast (text, i + 9, "]]>");
        }
        else if (p[i + 1] == '!')
        {
            return false;
        }
        else if (p[i + 1] == '?')
        {
            i = skipPast (text, i + 2, "?>");
        }
        else if (p[i + 1] == '/')
        {
            --depth;
            i = skipPast (text, i + 2, ">");
        }
        else
        {
            // An opening tag: find its end, stepping over quoted attribute values.
            juce::juce_wchar quote = 0;
            int j = i + 1;

            for (; j < length; ++j)
            {
                const auto c = p[j];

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

            if (j >= length || p[j - 1] != '/')
                if (++depth > maxStateNesting)
                    return false;

            i = j + 1;
        }
    }

    return true;
}

float finiteOr (double value, float fallback)
{
    return std::isfinite (value) ? (float)value : fallback;
}
} // namespace

juce::Identifier UndulorProcessor::scopeMsPropertyId (int mode)
{
    return juce::String (undulor::modePrefixes[(size_t)juce::jlimit (0, undulor::numModes - 1, mode)]) + "ScopeMs";
}

void UndulorProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = apvts.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void UndulorProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto text = unwrapBlob (data, sizeInBytes);

    if (text.isEmpty() || !isSafeToParse (text))
        return;

    const auto xml = juce::parseXML (text);

    if (xml == nullptr || !xml->getTagName().equalsIgnoreCase (apvts.state.getType().toString()))
        return;

    auto tree = juce::ValueTree::fromXml (*xml);

    if (!tree.isValid())
        return;

    const auto& hueId = velmor::InstanceAccent::propertyId;

    if (!tree.hasProperty (hueId))
    {
        if (apvts.state.hasProperty (hueId))
            tree.setProperty (hueId, apvts.state.getProperty (hueId), nullptr);
        else
            tree.setProperty (hueId, (double)velmor::InstanceAccent::randomHue(), nullptr);
    }

    tree.setProperty ("stateVersion", 1, nullptr);

    // A value that is not a finite number would reach the audio thread unchanged (JUCE's range
    // limiting lets NaN through): such a parameter keeps its current value.
    for (auto child : tree)
    {
        if (!child.hasType ("PARAM") || !child.hasProperty ("value"))
            continue;

        if (!std::isfinite ((double)child.getProperty ("value")))
            if (auto* parameter = apvts.getParameter (child.getProperty ("id").toString()))
                child.setProperty ("value", (double)parameter->convertFrom0to1 (parameter->getValue()), nullptr);
    }

    cacheStateValues (tree);
    apvts.replaceState (tree);
}

void UndulorProcessor::cacheStateValues (const juce::ValueTree& tree)
{
    const double hue = tree.getProperty (velmor::InstanceAccent::propertyId, 0.0);
    accentHue.store (juce::jlimit (0.0f, 1.0f, finiteOr (hue, 0.0f)), std::memory_order_release);

    for (int mode = 0; mode < undulor::numModes; ++mode)
    {
        const auto index = (size_t)mode;
        const double ms = tree.getProperty (scopeMsPropertyId (mode), (double)defaultScopeMs[index]);
        scopeMs[index].store (juce::jlimit (minScopeMs, maxScopeMs[index], finiteOr (ms, minScopeMs)));
    }
}
