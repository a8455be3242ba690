#pragma once

// The polyline rasteriser's loops, written once over xsimd's batch types and compiled once per
// instruction set (TraceKernelsBase.cpp, TraceKernelsAvx2.cpp). Include it from those files only:
// everything here has internal linkage, so that no inline function compiled for AVX2 can be picked by
// the linker for the baseline build.

#include "plugin/gui/TraceKernels.h"

#include <xsimd/xsimd.hpp>

#include <cmath>
#include <cstdint>

namespace
{
int smaller (int a, int b)
{
    return a < b ? a : b;
}
int larger (int a, int b)
{
    return a > b ? a : b;
}
float smaller (float a, float b)
{
    return a < b ? a : b;
}
float larger (float a, float b)
{
    return a > b ? a : b;
}

template <class Arch>
struct TraceKernelsFor
{
    using Floats = xsimd::batch<float, Arch>;
    static constexpr int lanes = (int) Floats::size;
    static_assert (undulor::TraceCoverage::blockWidth % lanes == 0, "a block holds whole vectors");

    // The pixel centres' offsets from a vector's first column.
    static Floats centreOffsets()
    {
        alignas (64) float offsets[(size_t) lanes];
        for (int i = 0; i < lanes; ++i)
            offsets[i] = (float) i + 0.5f;
        return Floats::load_aligned (offsets);
    }

    // Every pixel of the segment's box (the pixels whose centres can lie within `reach` of it), a
    // vector of columns at a time from an aligned column: the segments are short (a pixel or two
    // across), so the box is a column or two of vectors. A pixel keeps the smaller of its squared
    // distance and the one it had; those beyond the reach get distances no stroke reaches, which
    // leave the picture as it is.
    static void coverSegment (undulor::TraceCoverage& c, float fromX, float fromY, float toX, float toY, float reach)
    {
        const int left = larger ((int) std::floor (smaller (fromX, toX) - reach), 0);
        const int right = smaller ((int) std::ceil (larger (fromX, toX) + reach), c.width - 1);
        const int top = larger ((int) std::ceil (smaller (fromY, toY) - reach - 0.5f), 0);
        const int bottom = smaller ((int) std::floor (larger (fromY, toY) + reach - 0.5f), c.height - 1);

        if (left > right || top > bottom)
            return;

        const float alongX = toX - fromX, alongY = toY - fromY;
        const float lengthSquared = alongX * alongX + alongY * alongY;
        const Floats ax (alongX), ay (alongY), endDot (lengthSquared);
        const Floats acrossScale (lengthSquared > 0.0f ? 1.0f / lengthSquared : 0.0f);
        const Floats offsets = centreOffsets();

        for (int x = left - left % lanes; x <= right; x += lanes)
        {
            const Floats cx = Floats ((float) x) + offsets;
            const Floats px = cx - Floats (fromX);
            const Floats qx = cx - Floats (toX);
            const Floats alongPx = px * ax, ayPx = ay * px, pxSquared = px * px, qxSquared = qx * qx;
            float* column = c.distances + x;

            for (int y = top; y <= bottom; ++y)
            {
                // The squared distance to the nearer end, or across the segment beside its middle.
                const float cy = (float) y + 0.5f;
                const Floats py (cy - fromY), qy (cy - toY);
                const Floats dot = alongPx + py * ay;
                const Floats cross = ax * py - ayPx;
                const Floats across = cross * cross * acrossScale;
                const Floats toFrom = pxSquared + py * py;
                const Floats toTo = qxSquared + qy * qy;
                const Floats distance =
                    xsimd::select (dot <= Floats (0.0f), toFrom, xsimd::select (dot >= endDot, toTo, across));
                float* at = column + (std::ptrdiff_t) y * c.stride;
                xsimd::min (Floats::load_aligned (at), distance).store_aligned (at);
            }
        }

        // The blocks written, for takeRow.
        const int firstBlock = left / undulor::TraceCoverage::blockWidth;
        const int lastBlock = right / undulor::TraceCoverage::blockWidth;

        for (int y = top; y <= bottom; ++y)
        {
            std::uint64_t* words = c.touched + (std::ptrdiff_t) y * c.wordsPerRow;
            for (int block = firstBlock; block <= lastBlock; ++block)
                words[block / 64] |= std::uint64_t { 1 } << (block % 64);
        }

        c.left = smaller (c.left, left);
        c.right = larger (c.right, right);
        c.top = smaller (c.top, top);
        c.bottom = larger (c.bottom, bottom);
    }

    static int takeRow (undulor::TraceCoverage& c, int y, float reach, std::uint16_t* columns, std::uint16_t* levels)
    {
        float* row = c.distances + (std::ptrdiff_t) y * c.stride;
        std::uint64_t* words = c.touched + (std::ptrdiff_t) y * c.wordsPerRow;
        const Floats reachSquared (reach * reach), far (undulor::farAway);
        int count = 0;

        for (int word = 0; word < c.wordsPerRow; ++word)
        {
            std::uint64_t bits = words[word];
            words[word] = 0;

            while (bits != 0)
            {
                const int block = word * 64 + __builtin_ctzll (bits);
                bits &= bits - 1;
                const int end = block * undulor::TraceCoverage::blockWidth + undulor::TraceCoverage::blockWidth;

                for (int x = block * undulor::TraceCoverage::blockWidth; x < end; x += lanes)
                {
                    const Floats stored = Floats::load_aligned (row + x);
                    far.store_aligned (row + x);

                    if (! xsimd::any (stored < reachSquared))
                        continue;

                    // How far inside the stroke, at most one pixel, in 256ths.
                    const Floats cover =
                        xsimd::max (xsimd::min (Floats (reach) - xsimd::sqrt (stored), Floats (1.0f)), Floats (0.0f));
                    alignas (64) std::int32_t inside[(size_t) lanes];
                    xsimd::to_int (cover * Floats (256.0f)).store_aligned (inside);

                    // Written in turn and kept where covered, without a branch on each.
                    for (int i = 0; i < lanes; ++i)
                    {
                        columns[count] = (std::uint16_t) (x + i);
                        levels[count] = (std::uint16_t) inside[i];
                        count += (inside[i] > 0 && x + i < c.width) ? 1 : 0;
                    }
                }
            }
        }

        return count;
    }

    static constexpr undulor::TraceKernels table (const char* name)
    {
        return { name, &coverSegment, &takeRow };
    }
};
} // namespace
