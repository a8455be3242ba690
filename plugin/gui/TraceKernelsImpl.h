#pragma once

// The polyline rasteriser's loop, written once over xsimd's batch types and compiled once per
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

// A row bound in whole rows, kept within [-1, height] before it becomes an int.
int rowWithin (float row, int height)
{
    return (int) larger (smaller (row, (float) height), -1.0f);
}

template <class Arch>
struct TraceKernelsFor
{
    using Floats = xsimd::batch<float, Arch>;
    static constexpr int lanes = (int) Floats::size;
    static_assert (lanes <= undulor::traceLevelsSpare, "a column's levels leave room for one vector past its last row");

    // One pixel column at a time, left to right. The trace's segments are a pixel or less across
    // where it is dense, so a column meets a handful of them.
    //
    // Rows whose centres lie on the trace's own span of heights within reach - 1 of the column's
    // centre are a whole pixel inside the stroke: the trace passes (reach - 1) or nearer, so they
    // take the full level without being measured. Where the stroke is wide and the trace dense and
    // loud, that is about a third of the column. Every other row within reach of a segment is
    // measured against each segment that comes near it: the squared distance to the nearer end, or
    // across the segment beside its middle; the nearest sets its level.
    static bool coverColumn (const undulor::TracePath& path, int x, float reach, int height, int& segment,
                             std::int32_t* levels, undulor::TraceColumn& column)
    {
        const int points = (int) path.xs.size();

        if (points < 2 || height <= 0)
            return false;

        const float* xs = path.xs.data();
        const float* ys = path.ys.data();
        const float cx = (float) x + 0.5f;
        const float nearest = cx - reach, farthest = cx + reach;

        // The segments [first, end) that can reach the column. A segment left of this column is left
        // of every later one.
        int first = larger (segment, 0);
        while (first < points - 2 && xs[first + 1] < nearest)
            ++first;
        segment = first;

        if (xs[first + 1] < nearest)
            return false;

        int end = first;
        float lowest = ys[first], highest = ys[first];

        while (end < points - 1 && xs[end] <= farthest)
        {
            lowest = smaller (lowest, ys[end + 1]);
            highest = larger (highest, ys[end + 1]);
            ++end;
        }

        if (end == first)
            return false;

        const int top = larger (rowWithin (std::ceil (lowest - reach - 0.5f), height), 0);
        const int bottom = smaller (rowWithin (std::floor (highest + reach - 0.5f), height), height - 1);

        if (top > bottom)
            return false;

        column = { top, bottom, bottom + 1, bottom };
        fullRows (path, first, end, cx, reach, height, highest - lowest, column);

        // The other rows, top to bottom, a vector of them at a time: those above the full ones, then
        // those below (or all of them).
        const int full = larger (column.fullBottom - column.fullTop + 1, 0);
        const int above = full > 0 ? column.fullTop - top : bottom - top + 1;
        measureRows (path, first, end, cx, reach, top, above, full, bottom - top + 1 - full, levels);
        return true;
    }

    // The rows wholly inside the stroke: the trace's heights within `within` of the column's centre (a
    // little less than reach - 1, so that float rounding cannot take one of them out of a full level).
    // With a thin stroke (`within` under half a pixel: scales below about 1.3) they are few where the
    // trace is gentle, and measuring them costs less than finding them: none then, unless the
    // segments near the column rise or fall by a vector of rows or more (dense noise: a steep segment
    // crossing the column's middle fills a run of rows). Below about scale 0.9 (`within` under an
    // eighth of a pixel) even such runs are too short to pay for the search. Measured, such a row
    // gets the full level all the same.
    static void fullRows (const undulor::TracePath& path, int first, int end, float cx, float reach, int height,
                          float span, undulor::TraceColumn& column)
    {
        const float within = reach - 1.0f - 1.0f / 256.0f;

        if (within < 0.125f || (within < 0.5f && span < (float) lanes))
            return;

        const float* xs = path.xs.data();
        const float* ys = path.ys.data();
        const float* slopes = path.slopes.data();
        const float from = larger (cx - within, xs[0]);
        const float to = smaller (cx + within, xs[path.xs.size() - 1]);
        float low = 1.0e30f, high = -1.0e30f;

        for (int k = first; k < end && from <= to; ++k)
        {
            const float x0 = xs[k], x1 = xs[k + 1];

            if (x1 < from || x0 > to)
                continue;

            const float y0 = ys[k], y1 = ys[k + 1];
            const float enter = x0 < from ? y0 + slopes[k] * (from - x0) : y0;
            const float leave = x1 > to ? y0 + slopes[k] * (to - x0) : y1;
            low = smaller (low, smaller (enter, leave));
            high = larger (high, larger (enter, leave));
        }

        if (low > high)
            return;

        const int fullTop = larger (rowWithin (std::ceil (low - 0.5f), height), column.top);
        const int fullBottom = smaller (rowWithin (std::floor (high - 0.5f), height), column.bottom);

        if (fullTop <= fullBottom)
            column.fullTop = fullTop, column.fullBottom = fullBottom;
    }

    // The column's rows from top, but for `skipped` rows after the first `above` of them: `count` rows
    // against the segments [first, end), their levels into levels[0] to levels[count - 1]. The last
    // vector's spare lanes write past levels[count - 1].
    static void measureRows (const undulor::TracePath& path, int first, int end, float cx, float reach, int top,
                             int above, int skipped, int count, std::int32_t* levels)
    {
        const float* xs = path.xs.data();
        const float* ys = path.ys.data();
        const float* alongXs = path.alongXs.data();
        const float* alongYs = path.alongYs.data();
        const float* lengthsSquared = path.lengthsSquared.data();
        const float* acrossScales = path.acrossScales.data();

        alignas (64) float offsets[(size_t) lanes];
        for (int lane = 0; lane < lanes; ++lane)
            offsets[lane] = (float) lane;
        const Floats laneOffsets = Floats::load_aligned (offsets);
        const auto rowOf = [&] (int i) { return top + i + (i < above ? 0 : skipped); };

        for (int i = 0; i < count; i += lanes)
        {
            // Each lane's row centre: the rows below the full ones sit `skipped` further down.
            const Floats index = Floats ((float) i) + laneOffsets;
            const Floats cy = index + Floats ((float) top + 0.5f) +
                              xsimd::select (index < Floats ((float) above), Floats (0.0f), Floats ((float) skipped));
            const float chunkTop = (float) rowOf (i) + 0.5f - reach;
            const float chunkBottom = (float) rowOf (smaller (i + lanes, count) - 1) + 0.5f + reach;
            Floats nearestSquared (1.0e30f); // no segment near

            for (int k = first; k < end; ++k)
            {
                const float fromX = xs[k], fromY = ys[k], toX = xs[k + 1], toY = ys[k + 1];

                if (larger (fromY, toY) < chunkTop || smaller (fromY, toY) > chunkBottom)
                    continue;

                const float alongX = alongXs[k], alongY = alongYs[k];
                const float px = cx - fromX, qx = cx - toX;
                const Floats ay (alongY), ax (alongX);
                const Floats py = cy - Floats (fromY), qy = cy - Floats (toY);
                const Floats dot = Floats (px * alongX) + py * ay;
                const Floats cross = ax * py - Floats (alongY * px);
                const Floats across = cross * cross * Floats (acrossScales[k]);
                const Floats toFrom = Floats (px * px) + py * py;
                const Floats toTo = Floats (qx * qx) + qy * qy;
                const Floats distance = xsimd::select (dot <= Floats (0.0f), toFrom,
                                                       xsimd::select (dot >= Floats (lengthsSquared[k]), toTo, across));
                nearestSquared = xsimd::min (nearestSquared, distance);
            }

            // How far inside the stroke, at most one pixel, in 256ths.
            const Floats cover =
                xsimd::max (xsimd::min (Floats (reach) - xsimd::sqrt (nearestSquared), Floats (1.0f)), Floats (0.0f));
            xsimd::to_int (cover * Floats (256.0f)).store_unaligned (levels + i);
        }
    }

    static constexpr undulor::TraceKernels table (const char* name)
    {
        return { name, &coverColumn };
    }
};
} // namespace
