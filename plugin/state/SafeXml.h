#pragma once

// The guard in front of JUCE's XML parser for a saved state: a state may come from anywhere (a host's
// project, a preset file, a fuzzer), and JUCE's parser asserts on some names, recurses once per nesting
// level and keeps repeated attributes. Only text these checks pass is handed to it.

#include <juce_core/juce_core.h>

#include <string_view>

namespace undulor::safexml
{
/** The XML text of a blob as JUCE's copyXmlToBinary wraps it (a magic number, a length, the text and
    a zero byte), up to that zero byte; an empty view when the data is not such a blob. A length field
    beyond the data is cut to the data. */
std::string_view unwrapBlob (const void* data, int sizeInBytes);

/** True when the document is one JUCE's parser reads without harm: every opening tag has a valid name,
    attributes with valid names, each once and a bounded number of them, and quoted values; no element
    nests deeper than a saved state ever does; no document type declaration. */
bool isSafeToParse (std::string_view text);

/** Makes a parsed document fit for a ValueTree: text between elements is dropped, and every attribute
    whose value starts with a number gets an exponent JUCE's number reading can take. */
void prepareForTree (juce::XmlElement& element);
} // namespace undulor::safexml
