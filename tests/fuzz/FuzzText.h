#pragma once

#include "plugin/state/Utf8.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

namespace undulor::fuzz
{
/** Bytes as the text a user or a host could pass: UTF-8 when they are well-formed UTF-8, otherwise one character
    per byte (Latin-1), so that every input gives some text. */
inline juce::String textFromBytes (const uint8_t* data, size_t size)
{
    const auto* chars = reinterpret_cast<const char*> (data);

    if (size == 0)
        return {};

    if (undulor::isWellFormedUtf8 ({ chars, size }))
        return juce::String::fromUTF8 (chars, (int) size);

    juce::String text;
    text.preallocateBytes (size * 2);

    for (size_t i = 0; i < size && data[i] != 0; ++i)
        text += juce::String::charToString ((juce::juce_wchar) data[i]);

    return text;
}
} // namespace undulor::fuzz
