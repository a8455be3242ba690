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
size_t skipPast (std::string_view text, size_t i, std::string_view terminator)
{
    const auto end = text.find (terminator, i);
    return end == std::string_view::npos ? text.size() : end + terminator.size();
}

// True when the document can safely be handed to JUCE's parser: no element nesting deeper than
// maxStateNesting, and no document type declaration (a state never has one, and JUCE expands the
// entities such a declaration defines recursively and without limit). One pass over the UTF-8
// bytes: the markup characters are ASCII, and no byte of a multi-byte character is.
bool isSafeToParse (const juce::String& document)
{
    const std::string_view text (document.toRawUTF8(), document.getNumBytesAsUTF8());
    int depth = 0;

    for (size_t i = 0; i < text.size();)
    {
        if (text[i] != '<')
        {
            ++i;
            continue;
        }

        const auto rest = text.substr (i);

        if (rest.substr (0, 4) == "<!--")
        {
            i = skipPast (text, i + 4, "-->");
        }
        else if (rest.substr (0, 9) == "<![CDATA[")
        {
            i = skipPast (text, i + 9, "]]>");
        }
        else if (rest.substr (0, 2) == "<!")
        {
            return false;
        }
        else if (rest.substr (0, 2) == "<?")
        {
            i = skipPast (text, i + 2, "?>");
        }
        else if (rest.substr (0, 2) == "</")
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
