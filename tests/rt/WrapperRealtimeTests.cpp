// The whole VST3 process call a host makes, through the plug-in's VST3 wrapper (compiled into this
// program from the build's patched copy of JUCE, as the bundle is): no allocation and no free, in
// every mode, with the host's bypass off and on, stereo, in blocks of 512 and of odd sizes, with
// parameter changes arriving with the blocks, processed in place and out of place, on a thread of
// its own as a host's audio thread.
#include "RealtimeCounters.h"

#include "tests/vst3/Vst3TestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <thread>

namespace
{
using namespace undulor;

constexpr int maxBlockSize = 512;

juce::String titleOf (const Steinberg::Vst::ParameterInfo& info)
{
    return juce::String (
        juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (info.title)));
}

Steinberg::Vst::ParamID parameterTitled (vst3test::Plugin& plugin, const juce::String& title)
{
    for (Steinberg::int32 i = 0; i < plugin.controller->getParameterCount(); ++i)
    {
        Steinberg::Vst::ParameterInfo info {};
        plugin.controller->getParameterInfo (i, info);
        if (titleOf (info) == title)
            return info.id;
    }

    ADD_FAILURE() << "no parameter titled " << title;
    return 0;
}

struct Counted
{
    rtcount::Counts counts;
    long calls = 0;
    bool allFinite = true;
    bool everyCallOk = true;
};

// Every mode, bypass off then on, each over blocks of these sizes; in every block the mode, the bypass
// flag and the output gain arrive as parameter changes, as automation does.
Counted countProcessCalls (vst3test::Plugin& plugin, bool inPlace)
{
    const auto target = parameterTitled (plugin, "Target");
    const auto outputGain = parameterTitled (plugin, "Output");

    std::vector<float> storage ((size_t) maxBlockSize * 4);
    float* input[] = { storage.data(), storage.data() + maxBlockSize };
    float* output[] = { storage.data() + 2 * maxBlockSize, storage.data() + 3 * maxBlockSize };
    vst3test::ParameterChanges changes;
    Counted counted;

    std::thread audio (
        [&]
        {
            juce::Random random (11);

            for (int mode = 0; mode < 4; ++mode)
            {
                for (const bool bypassed : { false, true })
                {
                    for (const int blockSize : { 512, 1, 441, 127, 512, 333 })
                    {
                        for (auto* channel : input)
                            for (int i = 0; i < blockSize; ++i)
                                channel[i] = random.nextFloat() - 0.5f;

                        changes.clear();
                        changes.add (target, 0, mode / 3.0);
                        changes.add (plugin.bypassId, 0, bypassed ? 1.0 : 0.0);
                        changes.add (outputGain, blockSize / 2, random.nextDouble());

                        auto** out = inPlace ? input : output;
                        rtcount::Region region;
                        const auto result = plugin.process (input, out, blockSize, &changes);
                        const auto counts = region.counts();

                        counted.counts.allocations += counts.allocations;
                        counted.counts.frees += counts.frees;
                        counted.counts.locks += counts.locks;
                        ++counted.calls;
                        counted.everyCallOk = counted.everyCallOk && result == Steinberg::kResultTrue;

                        for (int c = 0; c < 2; ++c)
                            for (int i = 0; i < blockSize; ++i)
                                counted.allFinite = counted.allFinite && std::isfinite (out[c][i]);
                    }
                }
            }
        });
    audio.join();
    return counted;
}

// One instance for both buffer arrangements: the wrapper's module is entered once per program, as a
// host loads a bundle once.
TEST (Vst3ProcessCall, NeverAllocatesOrFrees)
{
    vst3test::Plugin plugin (48000.0, maxBlockSize);
    ASSERT_NE (plugin.bypassId, 0u) << "the wrapper offers the host a bypass parameter";

    for (const bool inPlace : { false, true })
    {
        SCOPED_TRACE (inPlace ? "processed in place" : "separate input and output buffers");
        const auto counted = countProcessCalls (plugin, inPlace);

        EXPECT_EQ (counted.calls, 4 * 2 * 6);
        EXPECT_TRUE (counted.everyCallOk);
        EXPECT_TRUE (counted.allFinite);
        EXPECT_EQ (counted.counts.allocations, 0) << "allocations in " << counted.calls << " process calls";
        EXPECT_EQ (counted.counts.frees, 0) << "frees in " << counted.calls << " process calls";

        // For information: JUCE's wrapper takes the processor's callback lock once a call and its
        // parameter listener locks for each value that changes (uncontended; the plug-in takes none).
        if (rtcount::countsLocks())
            std::cout << "JUCE's locks in " << counted.calls << " process calls: " << counted.counts.locks << std::endl;
    }
}
} // namespace
