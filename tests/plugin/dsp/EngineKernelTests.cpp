// The vectorised waveform, integral and trigonometry against plain formulas, for every kernel table
// this CPU can run.
#include "tests/plugin/EngineTestSupport.h"

#include "plugin/dsp/EngineKernels.h"

#include <cmath>
#include <functional>

namespace
{
using undulor::EngineKernels;
// The kernels are called with at most this many samples at a time, so it is also the size of the
// local arrays.
constexpr int lanes = undulor::engineChunkLength;

std::vector<const EngineKernels*> runnableKernels()
{
    // The baseline table is always present, while the AVX2 one is null where it can't be used. It
    // is left out then, so a null pointer never becomes a test parameter.
    std::vector<const EngineKernels*> tables { &undulor::baselineEngineKernels() };
    if (auto* avx2 = undulor::avx2EngineKernels())
        tables.push_back (avx2);
    return tables;
}

std::string kernelName (const ::testing::TestParamInfo<const EngineKernels*>& info)
{
    // GoogleTest accepts only letters, digits and underscores in a parameter's name, and each name
    // must be unique within the suite. Capitals are dropped here as well, so two tables whose
    // names differ only in capitals or punctuation would clash.
    return juce::String (info.param->name).retainCharacters ("abcdefghijklmnopqrstuvwxyz0123456789").toStdString();
}

// The waveform and its cycle integral written out with the standard library, in double precision.
struct PlainShape
{
    // `integral` is the area under the wave from phase 0 to p, except for PWM, which has its mean
    // removed and is scaled.
    double wave, integral;
};

PlainShape plainShape (int waveform, double p, double width, double level)
{
    const double twoPi = 2.0 * 3.14159265358979323846;
    switch (waveform)
    {
        case undulor::sineWave:
            return { std::sin (twoPi * p), (1.0 - std::cos (twoPi * p)) / twoPi };
        case undulor::randomWave:
            return { level * std::sin (twoPi * p), level * (1.0 - std::cos (twoPi * p)) / twoPi };
        case undulor::triangleWave:
        {
            // The three pieces meet at the corners: the area is 0.125 at p = 0.25, peaks at 0.25
            // for p = 0.5, is back to 0.125 at 0.75 and returns to 0 at the end of the cycle.
            const double wave = p < 0.25 ? 4 * p : (p < 0.75 ? 2 - 4 * p : 4 * p - 4);
            const double area = p < 0.25 ? 2 * p * p : (p < 0.75 ? 2 * p - 2 * p * p - 0.25 : 2 * (1 - p) * (1 - p));
            return { wave, area };
        }
        case undulor::sawUpWave:
            return { 2 * p - 1, p * p - p };
        case undulor::sawDownWave:
            return { 1 - 2 * p, p - p * p };
        case undulor::pwmWave:
        {
            // Less its mean of 2w - 1, the pulse is a = 2(1 - w) before the edge and -b = -2w
            // after it, so its area closes to 0 over a cycle. Dividing by the smaller of the two
            // makes the gentler slope 1. With w = 0.3, a = 1.4, b = 0.6 and m = 0.6, both branches
            // give 0.7 at the edge. The clamp keeps m at 0.02 or more, so it never divides by
            // zero.
            const double w = std::clamp (width, 0.01, 0.99), a = 2 * (1 - w), b = 2 * w, m = std::min (a, b);
            return { p < width ? 1.0 : -1.0, p < w ? p * a / m : (1 - p) * b / m };
        }
        default:
            // A waveform number outside the known ones stands for silence, and the kernels are
            // held to the same.
            return { 0.0, 0.0 };
    }
}

class ShapeKernel : public ::testing::TestWithParam<const EngineKernels*>
{
};

// Every waveform over the whole cycle, including the last float below 1, against the plain formulas.
TEST_P (ShapeKernel, MatchesPlainFormulasOverTheCycle)
{
    const auto& kernels = *GetParam();
    constexpr int steps = 1 << 16;

    // Starts one below the first waveform and ends one past the last, to cover numbers that are
    // out of range.
    for (int waveform = -1; waveform <= undulor::numWaveforms; ++waveform)
    {
        for (const float width : { 0.05f, 0.5f, 0.95f })
        {
            double worstWave = 0.0, worstIntegral = 0.0;

            // `<=` adds a chunk that reaches step 65536, where the phase is the last float below
            // 1. Any lanes beyond it repeat that phase.
            for (int start = 0; start <= steps; start += lanes)
            {
                float phase[lanes], level[lanes], wave[lanes], integral[lanes];
                for (int i = 0; i < lanes; ++i)
                {
                    const int step = std::min (start + i, steps);
                    phase[i] = step == steps ? std::nextafter (1.0f, 0.0f) : (float) step / (float) steps;
                    // The level differs from lane to lane, between 0.2 and 1, so a kernel that
                    // used one lane's level for the others would fail on the random wave.
                    level[i] = 0.2f + 0.8f * (float) ((start + i) % 97) / 96.0f;
                }

                kernels.shapes (phase, level, waveform, width, wave, integral, lanes);

                for (int i = 0; i < lanes; ++i)
                {
                    // The PWM edge itself is a step: a float phase on it may land either side.
                    if (waveform == undulor::pwmWave && std::abs (phase[i] - width) < 1.0e-6f)
                        continue;
                    const auto plain = plainShape (waveform, phase[i], width, level[i]);
                    // Only the worst error is kept, so a broken waveform fails once per width and
                    // not once for each of the 65536 steps.
                    worstWave = std::max (worstWave, std::abs (wave[i] - plain.wave));
                    worstIntegral = std::max (worstIntegral, std::abs (integral[i] - plain.integral));
                }
            }

            EXPECT_LT (worstWave, 2.0e-6) << "waveform " << waveform << " width " << width;
            EXPECT_LT (worstIntegral, 2.0e-6) << "waveform " << waveform << " width " << width;
        }
    }
}

struct ShapePoint
{
    int waveform;
    float phase, width, level, expected;
};

// Readable values at chosen phases: where each waveform starts, peaks and crosses zero.
TEST_P (ShapeKernel, ValuesAtChosenPhases)
{
    // clang-format off
    const ShapePoint points[] = {
        { undulor::sineWave,     0.0f,  0.5f, 1.0f,  0.0f },
        { undulor::sineWave,     0.25f, 0.5f, 1.0f,  1.0f },
        { undulor::sineWave,     0.75f, 0.5f, 1.0f, -1.0f },
        { undulor::triangleWave, 0.0f,  0.5f, 1.0f,  0.0f },
        { undulor::triangleWave, 0.25f, 0.5f, 1.0f,  1.0f },
        { undulor::triangleWave, 0.5f,  0.5f, 1.0f,  0.0f },
        { undulor::triangleWave, 0.75f, 0.5f, 1.0f, -1.0f },
        { undulor::sawUpWave,    0.0f,  0.5f, 1.0f, -1.0f },
        { undulor::sawUpWave,    0.5f,  0.5f, 1.0f,  0.0f },
        { undulor::sawDownWave,  0.0f,  0.5f, 1.0f,  1.0f },
        { undulor::sawDownWave,  0.75f, 0.5f, 1.0f, -0.5f },
        { undulor::pwmWave,      0.0f,  0.3f, 1.0f,  1.0f },
        { undulor::pwmWave,      0.29f, 0.3f, 1.0f,  1.0f },
        { undulor::pwmWave,      0.3f,  0.3f, 1.0f, -1.0f },
        { undulor::pwmWave,      0.99f, 0.3f, 1.0f, -1.0f },
        { undulor::randomWave,   0.25f, 0.5f, 0.4f,  0.4f },
        { undulor::randomWave,   0.75f, 0.5f, 0.4f, -0.4f },
        { 6,                     0.25f, 0.5f, 1.0f,  0.0f },
    };
    // clang-format on

    for (const auto& point : points)
    {
        float phase[lanes], level[lanes], wave[lanes], integral[lanes];
        // Every lane is filled, though only one sample is asked for and checked, so no input is
        // left uninitialised.
        std::fill (std::begin (phase), std::end (phase), point.phase);
        std::fill (std::begin (level), std::end (level), point.level);

        GetParam()->shapes (phase, level, point.waveform, point.width, wave, integral, 1);
        EXPECT_NEAR (wave[0], point.expected, 1.0e-6f) << "waveform " << point.waveform << " at " << point.phase;
    }
}

// The delayed reads through the render kernel, with the delays set directly: each output is the line
// interpolated between the slots around (write slot - delay), wrapping through the mask. The delay
// patterns cover slowly moving delays, jumps between far-apart delays, reads that move almost two slots
// per sample, reads across the line's wrap and a delay of 0.
TEST_P (ShapeKernel, RenderReadsInterpolatedDelays)
{
    const auto& kernels = *GetParam();
    // The length must be a power of two, because `length - 1` serves as the mask that wraps the
    // slots.
    constexpr int length = 256;
    std::vector<float> left (length), right (length);
    juce::Random random (5);
    for (size_t i = 0; i < (size_t) length; ++i)
    {
        // Noise makes neighbouring slots and the two channels differ, so a read from the wrong
        // slot or the wrong line shows up.
        left[i] = random.nextFloat() - 0.5f;
        right[i] = random.nextFloat() - 0.5f;
    }

    const auto interpolated = [&] (const std::vector<float>& line, double position)
    {
        // `floor` and the mask also handle positions before slot 0: write slot 5 with a delay of
        // 20.4 is position -15.4, which gives slot 240, its neighbour 241 and a fraction of 0.6. A
        // cast alone would round towards zero and pick 241.
        const double whole = std::floor (position);
        const auto slot = (size_t) ((long) whole & (length - 1)), next = (slot + 1) & (length - 1);
        return line[slot] + (position - whole) * (line[next] - line[slot]);
    };

    struct Pattern
    {
        const char* name;
        int writeIndex;
        std::function<float (size_t)> delay;
    };

    // The read position is the write slot, which moves on by one per sample, less the delay. A
    // delay that shrinks by 0.9 per sample therefore moves the read by 1.9 slots, and the jumps
    // put sample 0 at 96.5 and sample 1 at 10.25.
    const Pattern patterns[] = {
        { "slow ramp", 200, [] (size_t i) { return 10.25f + 0.03f * (float) i; } },
        { "jumps", 100, [] (size_t i) { return i % 2 == 0 ? 3.5f : 90.75f; } },
        { "reads racing ahead", 150, [] (size_t i) { return 100.5f - 0.9f * (float) i; } },
        { "across the wrap", 5, [] (size_t i) { return 20.4f - 0.01f * (float) i; } },
        { "zero", 40, [] (size_t) { return 0.0f; } },
    };

    for (const auto& pattern : patterns)
    {
        for (const float phaseSign : { 1.0f, -1.0f })
        {
            undulor::EngineChunk chunk;
            for (size_t i = 0; i < (size_t) lanes; ++i)
            {
                chunk.pitchDelay[i] = pattern.delay (i);
                chunk.phaseOffset[i] = phaseSign * pattern.delay (i);
                // Gains of 1 leave the delayed reads unscaled in the output.
                chunk.gain[i] = chunk.volumeGain[i] = 1.0f;
            }

            const undulor::DelayLines lines { left.data(), right.data(), length - 1, pattern.writeIndex };

            for (const int target : { undulor::phaseMode, undulor::pitchMode })
            {
                // The chunk is used for both modes, so the weight of the previous one has to be
                // cleared before the next is set to 1.
                for (auto& weight : chunk.weight)
                    weight.fill (0.0f);
                chunk.weight[(size_t) target].fill (1.0f);
                kernels.renderStereo (chunk, lines, lanes);

                for (size_t i = 0; i < (size_t) lanes; ++i)
                {
                    // `writeIndex` is the slot of the chunk's first sample, so sample i is read
                    // relative to slot `writeIndex + i`.
                    const double slot = pattern.writeIndex + (double) i, delay = pattern.delay (i);
                    // Phase: a positive offset delays the right channel, a negative one the left.
                    const double leftDelay = target == undulor::pitchMode || phaseSign < 0 ? delay : 0.0;
                    const double rightDelay = target == undulor::pitchMode || phaseSign > 0 ? delay : 0.0;
                    ASSERT_NEAR (chunk.outLeft[i], interpolated (left, slot - leftDelay), 1.0e-4)
                        << pattern.name << ", mode " << target << ", sample " << i;
                    ASSERT_NEAR (chunk.outRight[i], interpolated (right, slot - rightDelay), 1.0e-4)
                        << pattern.name << ", mode " << target << ", sample " << i;
                }
            }
        }
    }
}

// The pan law through the render kernel, on a constant input: the gains themselves.
TEST_P (ShapeKernel, RenderAppliesThePanCosine)
{
    std::vector<float> line (256, 1.0f);
    undulor::EngineChunk chunk;
    for (size_t i = 0; i < (size_t) lanes; ++i)
    {
        // Runs from -1 to exactly 1, so both hard-panned ends are covered.
        chunk.panPosition[i] = -1.0f + 2.0f * (float) i / (float) (lanes - 1);
        chunk.gain[i] = chunk.volumeGain[i] = 1.0f;
        chunk.inLeft[i] = chunk.inRight[i] = 1.0f;
    }
    chunk.weight[3].fill (1.0f);

    GetParam()->renderStereo (chunk, { line.data(), line.data(), 255, 0 }, lanes);
    for (size_t i = 0; i < (size_t) lanes; ++i)
    {
        // Only the channel on the far side is lowered: at 0.5 the left gain is cos(pi/4), about
        // 0.707, while the right stays at 1. In the centre both are 1.
        const double lowered = std::cos (chunk.panPosition[i] * 3.14159265358979323846 / 2.0);
        EXPECT_NEAR (chunk.outLeft[i], chunk.panPosition[i] > 0.0f ? lowered : 1.0, 1.0e-6) << i;
        EXPECT_NEAR (chunk.outRight[i], chunk.panPosition[i] < 0.0f ? lowered : 1.0, 1.0e-6) << i;
    }
}

// Each TEST_P above runs once per table. The list is made at run time, so the number of tests
// depends on the CPU.
INSTANTIATE_TEST_SUITE_P (EveryRunnableInstructionSet, ShapeKernel, ::testing::ValuesIn (runnableKernels()),
                          kernelName);

TEST (EngineKernelChoice, UsesTheWidestTableThisCpuRuns)
{
    const auto* avx2 = undulor::avx2EngineKernels();
    // Compares addresses, not contents: the choice must be the very table that the suite above has
    // tested.
    EXPECT_EQ (&undulor::bestEngineKernels(), avx2 != nullptr ? avx2 : &undulor::baselineEngineKernels());

    // The processor has not been prepared here, so the engine must have its table from
    // construction on.
    UndulorProcessor processor;
    EXPECT_EQ (&processor.getEngine().kernels(), &undulor::bestEngineKernels());
}
} // namespace
