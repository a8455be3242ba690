#pragma once

// The scope capture: rings of recent input and output that the audio thread writes while a scope view
// is on screen, and the counts it publishes once per block for the view to read.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace undulor
{
/** The capture rings: at full rate for short windows, and as min/max frames (about 6000 a second)
    for long ones. */
struct ScopeBuffers
{
    static constexpr int decimatedLength = 131072;
    static constexpr int decimatedMask = decimatedLength - 1;
    static constexpr int fullLength = 524288;
    static constexpr int fullMask = fullLength - 1;

    ScopeBuffers();

    std::unique_ptr<float[]> inputMin, inputMax, outputMin, outputMax;
    std::unique_ptr<float[]> leftMin, leftMax, rightMin, rightMax;
    std::unique_ptr<float[]> input, left, right;
};

/** What the capture shares between the audio thread and the scope view: the rings, whether a view
    wants them, and the counts and rates published with them. The processor is one (the editor reads
    these from it). Counts are 64-bit so that they never wrap in practice. */
struct ScopeFeed
{
    using ScopeBuffers = undulor::ScopeBuffers;

    ScopeFeed() = default;
    ~ScopeFeed();

    /** Creates the capture rings if there are none yet and switches capture on. Message thread. */
    void startScopeCapture();
    /** Switches capture off; the rings stay for the feed's life. Message thread. */
    void stopScopeCapture();

    std::atomic<std::uint64_t> scopeDecimatedWritePos { 0 };
    std::atomic<double> scopeDecimatedRate { 6000.0 };
    std::atomic<std::uint64_t> scopeFullWritePos { 0 };
    std::atomic<std::uint64_t> scopeDecimatedRestartPos { 0 };
    std::atomic<std::uint64_t> scopeFullRestartPos { 0 };
    std::atomic<double> scopeSampleRate { 48000.0 };
    std::atomic<int> scopeLatencySamples { 0 };

    std::atomic<ScopeBuffers*> liveScopeBuffers { nullptr };
    std::atomic<bool> scopeActive { false };

private:
    std::unique_ptr<ScopeBuffers> scopeBuffers; // message thread: created once, kept

    ScopeFeed (const ScopeFeed&) = delete;
    ScopeFeed& operator= (const ScopeFeed&) = delete;
};

/** The audio thread's half of the capture: it stores a block's input and output into the rings, at
    full rate and as min/max frames, and publishes the write counts at the block's end. */
class ScopeCapture
{
public:
    explicit ScopeCapture (ScopeFeed& feed) noexcept : published (feed) {}

    /** Where the capture publishes. */
    ScopeFeed& feed() const noexcept
    {
        return published;
    }

    /** The decimation for a sample rate; the write counts run on. */
    void prepare (double sampleRate) noexcept;

    /** At a block's start: the rings to write, or nullptr while no scope view wants them. */
    ScopeBuffers* arm() noexcept;

    /** Writes samples of the block (the right channels are ignored unless `stereo`). */
    void write (ScopeBuffers& rings, const float* inLeft, const float* inRight, const float* outLeft,
                const float* outRight, int numSamples, bool stereo) noexcept;

    /** At a block's end: publishes the counts, or (not `captured`) drops the partial frame and
        makes the next captured block restart the readers. */
    void finish (bool captured) noexcept;

    bool isInterrupted() const noexcept
    {
        return interrupted;
    }
    int decimation() const noexcept
    {
        return samplesPerFrame;
    }

private:
    void decimate (ScopeBuffers& rings, const float* input, const float* left, const float* right, size_t count,
                   bool stereo) noexcept;
    void accumulate (const float* input, const float* left, const float* right, size_t count, bool stereo) noexcept;
    void storeFrame (ScopeBuffers& rings, const std::array<float, 8>& frame) noexcept;

    ScopeFeed& published;
    bool interrupted = false;
    int samplesPerFrame = 8;
    int decimationCounter = 0;
    std::array<float, 8> accumulators {};
    std::uint64_t fullCount = 0;      // write counts while a block is captured,
    std::uint64_t decimatedCount = 0; // published at its end
};
} // namespace undulor
