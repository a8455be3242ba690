#pragma once

#include <cstdint>
#include <vector>

namespace undulor
{
/** One polyline trace in pixels, its points' x never decreasing from one to the next, with what the
    kernels keep of each segment. */
class TracePath
{
public:
    /** Empties it, keeping its storage. */
    void clear();

    /** Adds the next point (x no smaller than the last one's). */
    void add (float x, float y);

    /** After the last point: works out what the kernels keep of each segment. */
    void finish();

    std::vector<float> xs, ys; // the points

    // Per segment, worked out once by finish(): its run and rise (along x and y), its squared length,
    // 1 / that (0 for a segment of no length), and its slope (rise / run; 0 for a vertical one).
    std::vector<float> alongXs, alongYs, lengthsSquared, acrossScales, slopes;
};

/** Room a column's levels need past its last row: the kernels write whole vectors of rows. */
inline constexpr int traceLevelsSpare = 16;

/** What a trace covers of one pixel column: rows top to bottom, of which fullTop to fullBottom
    (none where fullTop > fullBottom) lie wholly inside the stroke. */
struct TraceColumn
{
    int top = 0, bottom = -1;
    int fullTop = 0, fullBottom = -1;
};

/** The polyline rasteriser's inner loop, compiled once per instruction set. */
struct TraceKernels
{
    const char* name;

    /** Column x's pixels whose centres lie less than `reach` from the trace (within rows 0 to height - 1):
        false where the trace reaches no pixel of the column. Otherwise sets `column`, and writes the
        coverage level (0 to 256: how far inside the stroke, with a one-pixel soft edge) of each row
        outside the full ones into `levels`, top to bottom: row y's at levels[y - column.top] above the
        full rows, at levels[y - column.top - (the number of full rows)] below them. Take the columns
        left to right: `segment` (0 before the first column) keeps the first segment that can still
        reach a column. `levels` holds at least height plus traceLevelsSpare values. */
    bool (*coverColumn) (const TracePath& path, int x, float reach, int height, int& segment, std::int32_t* levels,
                         TraceColumn& column);
};

/** The tables this build has: the baseline instruction set's, and AVX2 with FMA where the CPU runs
    it (else nullptr). */
const TraceKernels& baselineTraceKernels() noexcept;
const TraceKernels* avx2TraceKernels() noexcept;

/** The fastest table this CPU runs. */
const TraceKernels& bestTraceKernels() noexcept;
} // namespace undulor
