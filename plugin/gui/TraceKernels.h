#pragma once

#include <cstdint>
#include <vector>

namespace undulor
{
/** A squared distance no stroke reaches: what every pixel of a TraceCoverage holds between traces. */
inline constexpr float farAway = 1.0e30f;

/** One polyline trace being measured against an image's pixels: each pixel's squared distance to
    the nearest segment measured so far (farAway where none reached), row by row, and per row which
    blocks of `blockWidth` pixels the segments reached. The rows are padded to whole blocks and
    aligned for the widest vectors, so the kernels read and write whole blocks. */
class TraceCoverage
{
public:
    static constexpr int blockWidth = 8;

    /** Sizes it for an image of width x height pixels, every pixel far away (kept as it is when the
        size is unchanged). */
    void setSize (int newWidth, int newHeight);

    /** Marks that no segment has reached any pixel since (once every row has been taken). */
    void forgetReach();

    int width = 0, height = 0;
    int stride = 0;      // floats from one row to the next
    int wordsPerRow = 0; // of `touched`: one bit per block
    float* distances = nullptr;
    std::uint64_t* touched = nullptr;

    // The pixels the segments measured since forgetReach may have reached (left > right while none).
    int left = 0, top = 0, right = -1, bottom = -1;

private:
    std::vector<float> distanceStorage;
    std::vector<std::uint64_t> touchedStorage;
};

/** The polyline rasteriser's inner loops, compiled once per instruction set. */
struct TraceKernels
{
    const char* name;

    /** Lowers the squared distance kept for each pixel whose centre lies within `reach` of the segment
        from (fromX, fromY) to (toX, toY) (in pixels) to its squared distance to the segment. */
    void (*coverSegment) (TraceCoverage& coverage, float fromX, float fromY, float toX, float toY, float reach);

    /** Row y's pixels whose centres lie less than `reach` from the trace: writes each one's column and
        coverage level (1 to 256: how far inside the stroke, with a one-pixel soft edge), left to
        right, and returns how many. Sets the row's pixels far away again for the next trace.
        `columns` and `levels` hold at least the coverage's stride plus blockWidth. */
    int (*takeRow) (TraceCoverage& coverage, int y, float reach, std::uint16_t* columns, std::uint16_t* levels);
};

/** The tables this build has: the baseline instruction set's, and AVX2 with FMA where the CPU runs
    it (else nullptr). */
const TraceKernels& baselineTraceKernels() noexcept;
const TraceKernels* avx2TraceKernels() noexcept;

/** The fastest table this CPU runs. */
const TraceKernels& bestTraceKernels() noexcept;
} // namespace undulor
