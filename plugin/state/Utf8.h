#pragma once

#include <string_view>

namespace undulor
{
/** True when `text` is well-formed UTF-8: no overlong forms, no surrogates, nothing beyond U+10FFFF, no
    sequence cut short. JUCE's own check (CharPointer_UTF8::isValidString) lets overlong forms through,
    and JUCE's string copies then cut such a character in half. */
inline bool isWellFormedUtf8 (std::string_view text) noexcept
{
    for (size_t i = 0; i < text.size();)
    {
        const auto lead = static_cast<unsigned char> (text[i]);

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        size_t following = 0;
        unsigned char low = 0x80, high = 0xbf; // the range of the byte after the lead

        if (lead >= 0xc2 && lead <= 0xdf)
            following = 1;
        else if (lead == 0xe0)
            following = 2, low = 0xa0;
        else if (lead == 0xed)
            following = 2, high = 0x9f;
        else if (lead >= 0xe1 && lead <= 0xef)
            following = 2;
        else if (lead == 0xf0)
            following = 3, low = 0x90;
        else if (lead == 0xf4)
            following = 3, high = 0x8f;
        else if (lead >= 0xf1 && lead <= 0xf3)
            following = 3;
        else
            return false;

        if (text.size() - i <= following)
            return false;

        for (size_t k = 1; k <= following; ++k)
        {
            const auto byte = static_cast<unsigned char> (text[i + k]);

            if (byte < (k == 1 ? low : 0x80) || byte > (k == 1 ? high : 0xbf))
                return false;
        }

        i += following + 1;
    }

    return true;
}
} // namespace undulor
