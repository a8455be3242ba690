#pragma once

#include <array>
#include <cstdint>

namespace undulor
{
/** Samples per pass of the engine's vector stages; host blocks of any length are cut into chunks of at
    most this many samples. A multiple of every vector width in use. */
inline constexpr int engineChunkLength = 64;

/** Per-sample working arrays of one chunk, index n being the chunk's n-th sample. The vector stages
    process whole vectors, so they may read and write lanes past a short chunk's length (stale values,
    never past the arrays' ends); only the first n entries mean anything. */
struct alignas (64) EngineChunk
{
    using Lane = std::array<float, engineChunkLength>;

    // The LFO's cycle fraction and Random level, in two sets: the serial stage fills the next chunk's
    // while the shape kernel reads this chunk's.
    std::array<Lane, 2> phase {}, level {};

    // Written by the driver: the ramped controls.
    Lane depth {}, gain {};
    std::array<Lane, 4> weight {};

    // Written by the shape and target kernels. The drives are the smoothers' inputs already scaled by
    // their coefficients (coefficient x value aimed at).
    Lane wave {}, integral {};
    Lane volumeDrive {}, phaseDrive {}, panDrive {}, pitchDrive {};

    // Written by the one-pole smoothers.
    Lane volumeGain {}, phaseOffset {}, panPosition {}, pitchDelay {};

    // Audio in and out (the right lanes are unused on a mono bus).
    Lane inLeft {}, inRight {}, outLeft {}, outRight {};
};

/** What a lane of ramp values holds: one constant over its whole length (kept there while the ramp
    rests), or values that must be written again for every chunk. */
struct LaneFill
{
    bool constant = false;
    float value = 0.0f;
};

/** What the target kernel needs besides the chunk; fixed for a block. */
struct TargetSettings
{
    float maxCents = 0.0f;        // cents limit of the Pitch target
    float pitchCentre = 0.0f;     // centre delay L in samples
    float pitchMaxDelay = 0.0f;   // 2L
    float samplesPerCent = 0.0f;  // sample rate x LFO period x K: delay per cent and unit of integral
    float integralCentre = 0.0f;  // centre c of the waveform's cycle integral
    float maxPhaseSamples = 0.0f; // 10 ms in samples
    float fastTake = 0.0f;        // 1 ms smoother: share of the new value per sample
    float slowTake = 0.0f;        // 5 ms smoother
};

/** The oscillator as the serial stage advances it: a phase in cycles that is never wrapped (its integer
    part counts cycles), the cycle last seen, and the Random level with its xorshift state. */
struct LfoState
{
    double phase = 0.0, increment = 0.0;
    std::int64_t lastCycle = 0;
    float randomLevel = 1.0f;
    std::uint32_t rngState = 0;
};

/** The four one-pole smoothers' states, advanced by the smoothing kernel: y <- keep x y + take x aim,
    with keep = 1 - take exactly, so that a value at rest stays exactly where it is. */
struct SmootherState
{
    float pitchDelay = 0.0f, volumeGain = 0.0f, phaseOffset = 0.0f, panPosition = 0.0f;
    float fastKeep = 1.0f, slowKeep = 1.0f;
};

/** One pair of delay lines, as the render kernels see them. The chunk's input has already been
    written at writeIndex onwards. */
struct DelayLines
{
    const float* left = nullptr;
    const float* right = nullptr;
    int mask = 0;
    int writeIndex = 0; // slot of the chunk's first sample
};

/** The vectorised stages of the engine, one table per instruction set. */
struct EngineKernels
{
    const char* name;

    /** The waveform value (bipolar) and its cycle integral at each cycle fraction. An index outside
        0..5 gives 0 for both. `width` is the pulse width (fraction) used by "PWM". */
    void (*shapes) (const float* phase, const float* level, int waveform, float width, float* wave, float* integral,
                    int numSamples);

    /** The drives of the four one-pole smoothers, from the chunk's wave, integral and depth. */
    void (*targetDrives) (EngineChunk& chunk, const TargetSettings& settings, int numSamples);

    /** The stage that runs sample by sample, each value depending on the one before: the smoothers of
        this chunk (filling volumeGain, phaseOffset, panPosition and pitchDelay) and, interleaved with
        them, the LFO of the next chunk (its cycle fractions and Random levels). Either count may be 0. */
    void (*serialStage) (EngineChunk& chunk, SmootherState& smoothers, int numSmoothed, LfoState& lfo, float* phase,
                         float* level, int numLfoSamples);

    /** Delayed reads, pan gains and the mode crossfade, from inLeft/inRight into outLeft/outRight. */
    void (*renderStereo) (EngineChunk& chunk, const DelayLines& lines, int numSamples);

    /** The same for one channel: Phase and Pan pass the input, Pitch reads the left line. */
    void (*renderMono) (EngineChunk& chunk, const DelayLines& lines, int numSamples);
};

/** SSE2 on x86-64 (the baseline every such CPU has). */
const EngineKernels& baselineEngineKernels() noexcept;

/** AVX2 with FMA, or nullptr when this CPU lacks either (or the build is not for x86-64). */
const EngineKernels* avx2EngineKernels() noexcept;

/** The fastest table this CPU runs. Call it outside the audio thread: the first call detects the CPU. */
const EngineKernels& bestEngineKernels() noexcept;
} // namespace undulor
