// The polyline rasteriser's loops against the distance to the trace worked out plainly in double
// precision, for every kernel table this CPU can run.
#include "plugin/gui/TraceKernels.h"
#include "plugin/gui/TraceKernelsBlend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace
{
using undulor::TraceKernels;

std::vector<const TraceKernels*> runnableKernels()
{
    std::vector<const TraceKernels*> tables { &undulor::baselineTraceKernels() };
    if (auto* avx2 = undulor::avx2TraceKernels())
        tables.push_back (avx2);
    return tables;
}

std::string kernelName (const ::testing::TestParamInfo<const TraceKernels*>& info)
{
    return info.param->name;
}

struct Point
{
    float x, y;
};

double distanceToSegment (double x, double y, Point a, Point b)
{
    const double ax = b.x - a.x, ay = b.y - a.y;
    const double lengthSquared = ax * ax + ay * ay;
    const double t =
        lengthSquared > 0.0 ? std::clamp (((x - a.x) * ax + (y - a.y) * ay) / lengthSquared, 0.0, 1.0) : 0.0;
    return std::hypot (x - (a.x + t * ax), y - (a.y + t * ay));
}

// Each pixel's coverage level as the kernels define it, from the nearest segment (0: not covered).
std::vector<int> plainLevels (const std::vector<Point>& points, float reach, int width, int height)
{
    std::vector<int> levels ((size_t) (width * height), 0);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            double nearest = 1.0e30;
            for (size_t k = 1; k < points.size(); ++k)
                nearest = std::min (nearest, distanceToSegment (x + 0.5, y + 0.5, points[k - 1], points[k]));
            levels[(size_t) (y * width + x)] = (int) (std::clamp (reach - nearest, 0.0, 1.0) * 256.0);
        }

    return levels;
}

// Every column's levels, left to right, as the scope takes them (0 where a column reports nothing).
std::vector<int> measure (const TraceKernels& kernels, undulor::TracePath& path, const std::vector<Point>& points,
                          float reach, int width, int height)
{
    path.clear();
    for (const auto& p : points)
        path.add (p.x, p.y);
    path.finish();

    std::vector<int> measured ((size_t) (width * height), 0);
    std::vector<std::int32_t> levels ((size_t) (height + undulor::traceLevelsSpare), 999);
    int segment = 0;

    for (int x = 0; x < width; ++x)
    {
        undulor::TraceColumn column;

        if (! kernels.coverColumn (path, x, reach, height, segment, levels.data(), column))
            continue;

        EXPECT_GE (column.top, 0) << "column " << x;
        EXPECT_LT (column.bottom, height) << "column " << x;
        EXPECT_LE (column.top, column.bottom) << "column " << x;
        const bool full = column.fullTop <= column.fullBottom;
        EXPECT_TRUE (! full || (column.fullTop >= column.top && column.fullBottom <= column.bottom)) << "column " << x;

        const int fullRows = full ? column.fullBottom - column.fullTop + 1 : 0;

        for (int y = column.top; y <= column.bottom; ++y)
        {
            const bool inside = full && y >= column.fullTop && y <= column.fullBottom;
            const bool below = full && y > column.fullBottom;
            const int level = inside ? 256 : levels[(size_t) (y - column.top - (below ? fullRows : 0))];
            EXPECT_LE (level, 256) << "column " << x << " row " << y;
            measured[(size_t) (y * width + x)] = level;
        }
    }

    return measured;
}

struct Case
{
    const char* name;
    int width, height;
    float reach;
    std::vector<Point> points;
};

std::vector<Point> wave (int count, float step, float centre, float amplitude, float cycles, float phase)
{
    std::vector<Point> points;
    for (int k = 0; k < count; ++k)
        points.push_back ({ (float) k * step,
                            centre - amplitude * std::sin (6.2831853f * cycles * (float) k / (float) count + phase) });
    return points;
}

std::vector<Point> jumps (int count, float step, int height, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> level (-4.0f, (float) height + 4.0f);
    std::vector<Point> points;
    for (int k = 0; k < count; ++k)
        points.push_back ({ (float) k * step, level (random) });
    return points;
}

class TraceKernel : public ::testing::TestWithParam<const TraceKernels*>
{
};

// Strokes of scales 0.75, 1, 2 and 4, dense and sparse samples (a column meeting many segments that
// swing far, or a segment crossing many columns), flat and steep segments, segments of no length, and
// points past every edge of the image.
TEST_P (TraceKernel, CoversThePixelsWithinReachOfTheTraceAsThePlainDistanceDoes)
{
    const std::vector<Case> cases {
        { "dense sine, 2x", 61, 40, 2.0f, wave (150, 0.4f, 20.0f, 17.0f, 3.0f, 0.3f) },
        { "dense noise, 2x", 50, 44, 2.0f, jumps (200, 0.25f, 44, 3u) },
        { "dense noise, 1x", 40, 30, 1.25f, jumps (160, 0.25f, 30, 5u) },
        { "a wide stroke, 4x", 53, 60, 3.5f, wave (40, 1.3f, 30.0f, 25.0f, 2.0f, 0.7f) },
        { "sparse sine, 1x", 45, 30, 1.25f, wave (30, 1.6f, 15.0f, 12.0f, 1.5f, 1.0f) },
        { "random jumps, 0.75x", 37, 23, 1.0625f, jumps (60, 0.62f, 23, 7u) },
        { "random jumps past the edges, 2x", 29, 17, 2.0f, jumps (40, 0.9f, 17, 11u) },
        { "a flat line on a row's centre", 20, 9, 2.0f, { { -3.0f, 4.5f }, { 8.0f, 4.5f }, { 23.0f, 4.5f } } },
        { "a vertical line and a point",
          16,
          30,
          2.0f,
          { { 5.3f, -2.0f }, { 5.3f, 33.0f }, { 5.3f, 33.0f }, { 11.0f, 9.0f }, { 11.0f, 9.0f } } },
    };

    const auto& kernels = *GetParam();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        undulor::TracePath path;

        // Then the trace moved down by a few pixels: what one trace leaves behind must not reach the next.
        for (const float shift : { 0.0f, 3.7f })
        {
            SCOPED_TRACE ("moved by " + std::to_string (shift));
            auto points = c.points;
            for (auto& p : points)
                p.y += shift;

            const auto expected = plainLevels (points, c.reach, c.width, c.height);
            const auto measured = measure (kernels, path, points, c.reach, c.width, c.height);
            int covered = 0;

            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x)
                {
                    const int want = expected[(size_t) (y * c.width + x)];
                    const int got = measured[(size_t) (y * c.width + x)];
                    EXPECT_NEAR (got, want, 1) << "at " << x << ", " << y;
                    covered += got > 0 ? 1 : 0;
                }

            EXPECT_GT (covered, c.width / 2);
        }
    }
}

// A stroke reaches `reach` from the trace: a pixel whose centre lies within reach - 1 is fully covered,
// one reach - 0.5 away half covered, one reach or more away not at all.
TEST_P (TraceKernel, CoverageFallsOffOverThePixelAtTheStrokesEdge)
{
    const auto& kernels = *GetParam();
    undulor::TracePath path;
    const float reach = 2.0f;
    const auto measured = measure (kernels, path, { { -5.0f, 5.5f }, { 20.0f, 5.5f } }, reach, 12, 12);

    // Rows 4 and 6 lie one pixel away, fully inside a stroke that reaches 2 with a soft last pixel;
    // rows 3 and 7 lie 2 away, on its outer edge.
    const struct
    {
        int row, level;
    } rows[] = { { 5, 256 }, { 4, 256 }, { 6, 256 }, { 3, 0 }, { 7, 0 } };

    for (const auto& r : rows)
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ (measured[(size_t) (r.row * 12 + x)], r.level) << "row " << r.row << " column " << x;

    const auto halfway = measure (kernels, path, { { -5.0f, 5.0f }, { 20.0f, 5.0f } }, reach, 12, 12);
    for (int x = 0; x < 12; ++x)
    {
        EXPECT_EQ (halfway[(size_t) (3 * 12 + x)], 128) << "1.5 away, column " << x;
        EXPECT_EQ (halfway[(size_t) (6 * 12 + x)], 128) << "1.5 away, column " << x;
        EXPECT_EQ (halfway[(size_t) (2 * 12 + x)], 0) << "2.5 away, column " << x;
    }
}

// With the thin stroke of scale 1 a steep stretch of trace through a column's middle (dense noise)
// still has its rows wholly inside the stroke reported as full rather than measured one by one.
TEST_P (TraceKernel, ASteepTraceThroughAThinStrokesColumnReportsItsFullRows)
{
    const auto& kernels = *GetParam();
    undulor::TracePath path;
    const float reach = 1.25f; // scale 1

    for (const auto& p : std::vector<Point> { { 9.0f, 15.0f }, { 10.45f, 2.0f }, { 10.55f, 28.0f }, { 12.0f, 15.0f } })
        path.add (p.x, p.y);
    path.finish();

    std::vector<std::int32_t> levels ((size_t) (30 + undulor::traceLevelsSpare), 999);
    undulor::TraceColumn column;
    int segment = 0;

    // Left to right, as the scope takes the columns, up to column 10.
    bool covered = false;
    for (int x = 0; x <= 10; ++x)
    {
        column = {};
        covered = kernels.coverColumn (path, x, reach, 30, segment, levels.data(), column);
    }

    ASSERT_TRUE (covered);

    // Rows 2 to 27 lie within 0.05 of the trace across the column.
    EXPECT_LE (column.fullTop, 3);
    EXPECT_GE (column.fullBottom, 26);
    EXPECT_GE (column.fullTop, column.top);
    EXPECT_LE (column.fullBottom, column.bottom);
}

INSTANTIATE_TEST_SUITE_P (EveryRunnableInstructionSet, TraceKernel, ::testing::ValuesIn (runnableKernels()),
                          kernelName);
} // namespace

namespace
{
// What JUCE's renderer makes of one edge pixel of a shape in `colour` covering it at `level` (0 to 256).
juce::PixelRGB blendedAsJuceDoes (juce::PixelRGB pixel, juce::PixelARGB colour, int level)
{
    if (level >= 255 && colour.getAlpha() == 255)
        pixel.set (colour);
    else if (level > 0)
        pixel.blend (colour, (juce::uint32) std::min (level, 255));
    return pixel;
}

juce::uint32 rgbOf (const juce::PixelRGB& pixel)
{
    return ((juce::uint32) pixel.getRed() << 16) | ((juce::uint32) pixel.getGreen() << 8) | pixel.getBlue();
}

struct BlendCase
{
    const char* name;
    juce::Colour colour;
};

const BlendCase blendCases[] = {
    { "opaque accent", juce::Colour (0xff19c3e6) },    { "opaque white", juce::Colour (0xffffffff) },
    { "opaque black", juce::Colour (0xff000000) },     { "opaque muted", juce::Colour (0xff8f8ca6) },
    { "half transparent", juce::Colour (0x80ff8040) }, { "nearly transparent white", juce::Colour (0x10ffffff) },
};

// A column of rows: row y at level y (0 to 256) over `under`, then what TraceBlend makes of it.
std::vector<juce::PixelRGB> blendedColumn (const undulor::TraceBlend& blend, juce::PixelRGB under, bool full)
{
    constexpr int rows = 257;
    std::vector<juce::PixelRGB> column ((size_t) rows, under);
    std::vector<std::int32_t> levels ((size_t) rows + undulor::traceLevelsSpare, 0);

    for (int y = 0; y < rows; ++y)
        levels[(size_t) y] = y;

    auto* first = static_cast<juce::uint8*> (static_cast<void*> (column.data()));
    const int stride = (int) sizeof (juce::PixelRGB);

    if (full)
        blend.fillRows (first, stride, rows);
    else
        blend.blendRows (first, stride, levels.data(), rows);

    return column;
}
} // namespace

// Every level over pixels dark, light and of mixed channels gives JUCE's very pixel (no level off by
// one), whether the colour is opaque or not; rows wholly covered take JUCE's pixel at the full level.
TEST (TraceBlend, GivesJucesPixelAtEveryLevelOverAnyPixel)
{
    const juce::uint8 values[] = { 0, 1, 2, 63, 127, 128, 129, 200, 253, 254, 255 };

    for (const auto& c : blendCases)
    {
        const auto colour = c.colour.getPixelARGB();
        const undulor::TraceBlend blend (colour);

        for (const auto v : values)
        {
            juce::PixelRGB under;
            under.setARGB (255, v, (juce::uint8) (255 - v), (juce::uint8) (v / 2 + 64));
            const auto blended = blendedColumn (blend, under, false);
            const auto filled = blendedColumn (blend, under, true);

            for (int level = 0; level <= 256; ++level)
            {
                const auto expected = blendedAsJuceDoes (under, colour, level);
                const auto& got = blended[(size_t) level];
                ASSERT_EQ (rgbOf (got), rgbOf (expected))
                    << c.name << ", level " << level << ", under 0x" << std::hex << rgbOf (under);
            }

            const auto full = blendedAsJuceDoes (under, colour, 256);

            for (const auto& pixel : filled)
                ASSERT_EQ (rgbOf (pixel), rgbOf (full)) << c.name << ", full, under 0x" << std::hex << rgbOf (under);
        }
    }
}
