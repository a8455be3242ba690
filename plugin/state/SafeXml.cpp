#include "plugin/state/SafeXml.h"
#include "plugin/params/Parameters.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <unordered_set>
#include <utility>

namespace
{
constexpr juce::uint32 blobMagic = 0x21324356; // "VC2!"

// A saved state is two levels deep (the tree and its PARAM children). JUCE's XML parser recurses
// once per nesting level, so deeply nested data could overflow the host thread's stack: anything
// nested deeper than this is not a state of ours.
constexpr int maxStateNesting = 16;

// An element of a saved state has a handful of attributes. JUCE looks each one up among the others when
// it saves a tree, which takes time growing with the square of their number: an element with more than
// this many is not ours.
constexpr size_t maxAttributesPerElement = 256;

// Skips from `i` (just after an opening sequence) past the first occurrence of `terminator`.
size_t skipPast (std::string_view text, size_t i, std::string_view terminator)
{
    const auto end = text.find (terminator, i);
    return end == std::string_view::npos ? text.size() : end + terminator.size();
}

bool isXmlSpace (char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

size_t skipSpaces (std::string_view text, size_t i)
{
    while (i < text.size() && isXmlSpace (text[i]))
        ++i;

    return i;
}

// The name starting at `i`, up to a space or one of = / > < and the quotes. JUCE's parser ends a name
// at any of these, and at more characters besides, so when its shorter name is not a valid XML name,
// this one is not either.
std::string_view nameAt (std::string_view text, size_t i)
{
    size_t end = i;

    while (end < text.size() && ! isXmlSpace (text[end]) &&
           std::string_view ("=/><\"'").find (text[end]) == std::string_view::npos)
        ++end;

    return text.substr (i, end - i);
}

bool isValidName (std::string_view name)
{
    return juce::XmlElement::isValidXmlName (juce::String::fromUTF8 (name.data(), (int) name.size()));
}

bool isHexDigit (char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A character reference JUCE reads within its own few characters: one of the five named ones (in any
// letter case, as JUCE compares them), or a number of at most 12 decimal or 8 hexadecimal digits that
// is a character (not 0, not a surrogate, at most U+10FFFF). `name` is what lies between '&' and ';'.
bool isPlainReference (std::string_view name)
{
    const auto lower = juce::String::fromUTF8 (name.data(), (int) name.size()).toLowerCase();

    if (lower == "amp" || lower == "quot" || lower == "apos" || lower == "lt" || lower == "gt")
        return true;

    if (name.size() < 2 || name[0] != '#')
        return false;

    const bool hex = name[1] == 'x' || name[1] == 'X';
    const auto digits = name.substr (hex ? 2 : 1);

    if (digits.empty() || digits.size() > (hex ? 8u : 12u))
        return false;

    std::uint64_t code = 0;

    for (const char c : digits)
    {
        if (hex ? ! isHexDigit (c) : (c < '0' || c > '9'))
            return false;

        code = code * (hex ? 16u : 10u) +
               (std::uint64_t) juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) c);
    }

    return code > 0 && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff);
}

// True when every '&' in `text` starts a plain reference closed by ';' within `text`. JUCE's parser
// reads any other '&' as an entity whose name runs to the next ';' anywhere in the document, across
// quotes and tags: what follows it would then be read as something these checks never saw, such as a
// second "value" attribute of a parameter (which would take the first while a saved copy keeps the
// last) or an attribute of any name.
bool hasOnlyPlainReferences (std::string_view text)
{
    for (auto amp = text.find ('&'); amp != std::string_view::npos; amp = text.find ('&', amp + 1))
    {
        const auto end = text.find (';', amp + 1);

        if (end == std::string_view::npos || ! isPlainReference (text.substr (amp + 1, end - amp - 1)))
            return false;
    }

    return true;
}

// Checks the opening tag at `i` (just after its '<'): a valid name, then attributes with valid names,
// each once and at most maxAttributesPerElement of them, and quoted values. Returns the index past the
// tag and whether it closes itself, or nothing when the tag is not one JUCE's parser takes as it is:
// JUCE asserts on such names, and of a repeated attribute the parameter would use the first value and a
// saved copy the last.
std::optional<std::pair<size_t, bool>> checkOpeningTag (std::string_view text, size_t i)
{
    const auto tagName = nameAt (text, i);

    if (! isValidName (tagName))
        return std::nullopt;

    std::unordered_set<std::string_view> attributeNames;

    for (i = skipSpaces (text, i + tagName.size()); i < text.size(); i = skipSpaces (text, i))
    {
        if (text[i] == '>')
            return std::make_pair (i + 1, false);

        if (text.substr (i, 2) == "/>")
            return std::make_pair (i + 2, true);

        const auto attributeName = nameAt (text, i);

        if (! isValidName (attributeName) || ! attributeNames.insert (attributeName).second ||
            attributeNames.size() > maxAttributesPerElement)
            return std::nullopt;

        i = skipSpaces (text, i + attributeName.size());

        if (i >= text.size() || text[i] != '=')
            return std::nullopt;

        i = skipSpaces (text, i + 1);

        if (i >= text.size() || (text[i] != '"' && text[i] != '\''))
            return std::nullopt;

        const auto closingQuote = text.find (text[i], i + 1);

        if (closingQuote == std::string_view::npos ||
            ! hasOnlyPlainReferences (text.substr (i + 1, closingQuote - i - 1)))
            return std::nullopt;

        i = closingQuote + 1;
    }

    return std::nullopt;
}
} // namespace

namespace undulor::safexml
{
// The XML text of a blob as JUCE wraps it, or an empty view when the data is not such a blob. A
// length field beyond the data is cut to the data, and the text to JUCE's zero byte that ends it.
std::string_view unwrapBlob (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != blobMagic)
        return {};

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (length <= 0)
        return {};

    const std::string_view text { static_cast<const char*> (data) + 8, (size_t) juce::jmin (sizeInBytes - 8, length) };
    return text.substr (0, text.find ('\0')); // JUCE ends the text with a zero byte
}

// True when the document is one JUCE's parser reads without harm: every opening tag passes
// checkOpeningTag and no element nests deeper than maxStateNesting.
bool isSafeToParse (std::string_view text)
{
    int depth = 0;
    size_t textStart = 0; // where the text after the last tag, comment or declaration begins

    for (size_t i = text.find ('<'); i < text.size(); textStart = i, i = text.find ('<', i))
    {
        // Text between tags is dropped from the tree, but JUCE's parser reads its references first.
        if (! hasOnlyPlainReferences (text.substr (textStart, i - textStart)))
            return false;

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
            // A document type declaration: never in a saved state, and it could declare entities.
            return false;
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
            const auto tag = checkOpeningTag (text, i + 1);

            if (! tag.has_value())
                return false;

            if (! tag->second && ++depth > maxStateNesting)
                return false;

            i = tag->first;
        }
    }

    return hasOnlyPlainReferences (text.substr (std::min (textStart, text.size())));
}

// Makes a parsed document fit for a ValueTree: text between elements has no place in a tree and is
// dropped, and every attribute whose value starts with a number gets an exponent JUCE's number
// reading can take (see undulor::limitNumberText).
void prepareForTree (juce::XmlElement& element)
{
    element.deleteAllTextElements();

    for (int i = 0; i < element.getNumAttributes(); ++i)
    {
        const auto value = element.getAttributeValue (i);
        const auto limitedValue = undulor::limitNumberText (value);

        if (limitedValue != value)
            element.setAttribute (element.getAttributeName (i), limitedValue);
    }

    for (auto* child : element.getChildIterator())
        prepareForTree (*child);
}
} // namespace undulor::safexml
