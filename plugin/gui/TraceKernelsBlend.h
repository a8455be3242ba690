#pragma once

// The polyline's pixels blended with one trace's colour (see ScopeView::rasterisePolyline).

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace undulor
{
/** One colour blended over a trace's pixel columns at every coverage 0 to 256 with the arithmetic of
    JUCE's renderer for a shape's edge (juce::PixelRGB::blend with the coverage, at most 255, as extra
    alpha; the colour itself where an opaque one covers a pixel fully), its share of each level
    worked out once: each channel comes out as min (255, share + pixel's channel * kept / 256), the
    pixel untouched at level 0. Pixels are juce::PixelRGB, `stride` bytes apart down a column. */
class TraceBlend
{
public:
    explicit TraceBlend (juce::PixelARGB c) noexcept : colour (c), opaque (c.getAlpha() == 255)
    {
        for (int l = 0; l <= 256; ++l)
        {
            auto& entry = entries[(size_t) l];

            if (opaque && l >= 255)
            {
                entry = { c.getRed(), c.getGreen(), c.getBlue(), 0 };
                continue;
            }

            const auto extra = (juce::uint32) std::min (l, 255);
            const auto share = [extra] (juce::uint8 channel) { return (extra * channel) >> 8; };
            entry = { share (c.getRed()), share (c.getGreen()), share (c.getBlue()), 0x100 - share (c.getAlpha()) };
        }
    }

    // Rows of one column, `stride` bytes apart, each at its level (0 to 256).
    void blendRows (juce::uint8* pixel, int stride, const std::int32_t* levels, int count) const noexcept
    {
        // An opaque colour's share and the pixel's kept share add up to 255 at most
        // (e * 255 / 256 + 255 * (257 - e) / 256 < 256 at e = 1 to 255), so it needs no clamping.
        if (opaque)
            blendRowsOf<false> (pixel, stride, levels, count);
        else
            blendRowsOf<true> (pixel, stride, levels, count);
    }

    // Rows of one column, `stride` bytes apart, all wholly covered.
    void fillRows (juce::uint8* pixel, int stride, int count) const noexcept
    {
        if (! opaque)
        {
            const auto& entry = entries[256];

            for (int i = 0; i < count; ++i, pixel += stride)
                mix (*static_cast<juce::PixelRGB*> (static_cast<void*> (pixel)), entry);

            return;
        }

        juce::PixelRGB set;
        set.set (colour);
        juce::uint8 bytes[sizeof (juce::PixelRGB)];
        std::memcpy (bytes, &set, sizeof (bytes));

        for (; count >= 2; count -= 2, pixel += 2 * stride)
        {
            std::memcpy (pixel, bytes, sizeof (bytes));
            std::memcpy (pixel + stride, bytes, sizeof (bytes));
        }

        if (count > 0)
            std::memcpy (pixel, bytes, sizeof (bytes));
    }

private:
    struct Entry
    {
        juce::uint32 red, green, blue, kept;
    };

    template <bool clamped = true>
    static void mix (juce::PixelRGB& p, const Entry& entry) noexcept
    {
        const auto channel = [&entry] (juce::uint32 share, juce::uint32 value)
        {
            const auto sum = share + ((value * entry.kept) >> 8);
            return (juce::uint8) (clamped ? std::min (sum, 255u) : sum);
        };
        p.setARGB (255, channel (entry.red, p.getRed()), channel (entry.green, p.getGreen()),
                   channel (entry.blue, p.getBlue()));
    }

    template <bool clamped>
    void blendRowsOf (juce::uint8* pixel, int stride, const std::int32_t* levels, int count) const noexcept
    {
        for (int i = 0; i < count; ++i, pixel += stride)
        {
            const int level = levels[i];

            if (level > 0)
                mix<clamped> (*static_cast<juce::PixelRGB*> (static_cast<void*> (pixel)), entries[(size_t) level]);
        }
    }

    juce::PixelARGB colour;
    bool opaque;
    std::array<Entry, 257> entries;
};
} // namespace undulor
