// The host boundary, through the plug-in's VST3 wrapper (compiled in from the build's patched copy of
// JUCE, as the bundle is) and reached the way a host reaches it: GetPluginFactory, the component, its
// audio processor and the edit controller. The first byte chooses what the rest is:
//   even: a component state, given to IComponent::setState (and the controller's setComponentState),
//         as a host restoring a project does;
//   odd:  parameter values as raw doubles (NaN and infinities included), sent through the edit
//         controller and as the process call's parameter changes, the host's bypass among them.
// Afterwards the instance must play finite audio; after a state every parameter must read as a value
// in [0, 1] and the component's own state must restore and save the same bytes again; after parameter
// values the state it saves must restore into an instance that plays finite audio.
#include "FuzzSupport.h"

#include "tests/vst3/Vst3TestHost.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
using undulor::fuzz::check;
namespace vst = Steinberg::Vst;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

// The blocks that carry a record's parameter changes are shorter: the wrapper applies the last point of
// each parameter's changes, at whatever offset, before the block, so the length only sets how much the
// engine renders (one of its chunks) between two sets of changes. The blocks after an input are whole.
constexpr int changeBlockSize = 64;

// The wrapper's message thread is held in this message's callback while an input runs, as a host's
// message thread is while it calls the plug-in, and let go at the end of each input: it then delivers
// what was posted meanwhile (a state restore posts a message, the timers theirs) and comes back to the
// hold, posted again behind them. libFuzzer counts the blocks allocated and freed during an input and,
// when more were allocated, runs the input again and scans the heap for leaks; a message still queued
// when an input ended (the queue's storage is freed on the message thread) counted so. The thread,
// held rather than idle, takes the hold again at once: idle, it looks at its queue once a millisecond.
class MessageThreadHold : public juce::MessageManager::MessageBase
{
public:
    /** Holds the message thread once every message posted before has been delivered. */
    void take()
    {
        entered.reset();
        const auto posted = post();
        release();

        if (posted)
        {
            entered.wait();
            held = true;
        }
    }

    /** Lets the message thread go on. */
    void release()
    {
        if (held)
        {
            held = false;
            released.signal();
        }
    }

private:
    void messageCallback() override
    {
        entered.signal();
        released.wait();
    }

    juce::WaitableEvent entered, released;
    bool held = false;
};

// One instance for the whole run, in its first state when each input begins. It is set back after each
// input rather than before the next, so that the state an input leaves does not count as allocated by
// it (see MessageThreadHold).
struct Harness
{
    Harness() : plugin (sampleRate, blockSize)
    {
        firstState = plugin.getState();
        check (firstState.getSize() > 0, "the component saves a state");
        plugin.setState (firstState.getData(), firstState.getSize());
        check (plugin.getState() == firstState, "the component's first state restores the same");
        hold->take();
    }

    ~Harness()
    {
        hold->release();
    }

    Harness (const Harness&) = delete;
    Harness& operator= (const Harness&) = delete;

    undulor::vst3test::Plugin plugin;
    juce::MemoryBlock firstState;
    bool holdsFirstState = true; // most inputs are not a state the plug-in takes and change nothing
    juce::ReferenceCountedObjectPtr<MessageThreadHold> hold { new MessageThreadHold() };
    std::array<std::array<float, blockSize>, 2> channels {};
    undulor::vst3test::ParameterChanges changes;
    undulor::fuzz::TestTone tone { sampleRate };
};

Harness* harness = nullptr;

// The loops over samples carry no coverage instrumentation: they branch on nothing an input decides,
// and ran a counted comparison for every sample.
__attribute__ ((no_sanitize ("coverage"))) void fillWithTone (Harness& h, int numSamples)
{
    auto* left = h.channels[0].data();
    auto* right = h.channels[1].data();

    for (int i = 0; i < numSamples; ++i)
    {
        const auto sample = h.tone.next();
        left[i] = sample;
        right[i] = -sample;
    }
}

__attribute__ ((no_sanitize ("coverage"))) bool allFinite (const Harness& h, int numSamples)
{
    for (const auto& channel : h.channels)
        for (int i = 0; i < numSamples; ++i)
            if (! std::isfinite (channel.data()[i]))
                return false;

    return true;
}

void playBlock (Harness& h, undulor::vst3test::ParameterChanges* changes, int numSamples = blockSize)
{
    fillWithTone (h, numSamples);

    float* buffers[] = { h.channels[0].data(), h.channels[1].data() };
    check (h.plugin.process (buffers, buffers, numSamples, changes) == Steinberg::kResultTrue, "process succeeds");
    check (allFinite (h, numSamples), "finite output");
}

void checkParametersInRange (Harness& h)
{
    for (Steinberg::int32 i = 0; i < h.plugin.controller->getParameterCount(); ++i)
    {
        vst::ParameterInfo info {};
        h.plugin.controller->getParameterInfo (i, info);
        const auto value = h.plugin.controller->getParamNormalized (info.id);
        check (std::isfinite (value) && value >= 0.0 && value <= 1.0, "every parameter reads in [0, 1]",
               "parameter " + juce::String (i) + " reads " + juce::String (value, 17));
    }
}

// The component's state saved now restores and saves the same bytes again. What a restore makes of a
// state the component saved depends on those bytes alone (each value saved is restored from them), so
// the first state's round trip, checked when the harness is made, is not checked again: most inputs are
// not a state the plug-in takes and leave it in its first state. Returns whether it restored a state.
bool checkStateRoundTrip (Harness& h)
{
    const auto saved = h.plugin.getState();
    h.holdsFirstState = saved == h.firstState;
    if (h.holdsFirstState)
        return false;

    h.plugin.setState (saved.getData(), saved.getSize());
    check (h.plugin.getState() == saved, "the component's own state restores the same");
    return true;
}

void fuzzState (Harness& h, const uint8_t* data, size_t size)
{
    h.plugin.setState (data, size);
    playBlock (h, nullptr);
}

// Records of 9 bytes: a parameter (its index among the controller's, the last one past them the
// host's bypass), then a raw double. Each record goes one of three ways by its index byte's top bits:
// the controller, the process call's changes (at an offset within the block), or both.
void fuzzParameters (Harness& h, const uint8_t* data, size_t size)
{
    const auto numParameters = (int) h.plugin.parameterIds.size();
    h.changes.clear();
    int inBlock = 0;

    for (size_t at = 0; at + 9 <= size; at += 9)
    {
        const int index = data[at] % (numParameters + 1);
        const auto id = index == numParameters ? h.plugin.bypassId : h.plugin.parameterIds[(size_t) index];
        const int route = data[at] >> 6;
        double value = 0.0;
        std::memcpy (&value, data + at + 1, sizeof (value));

        if (route != 1)
        {
            h.plugin.controller->setParamNormalized (id, value);
        }
        if (route != 0)
        {
            h.changes.add (id, (Steinberg::int32) (data[at + 1] % changeBlockSize), value);
            if (++inBlock == 8)
            {
                playBlock (h, &h.changes, changeBlockSize);
                h.changes.clear();
                inBlock = 0;
            }
        }
    }

    playBlock (h, &h.changes, changeBlockSize);
    h.changes.clear();
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    harness = undulor::fuzz::initialiseWith<Harness>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0 || size > (size_t) std::numeric_limits<int>::max())
        return -1;

    const undulor::fuzz::Run run;
    auto& h = *harness;

    if ((data[0] & 1) == 0)
    {
        fuzzState (h, data + 1, size - 1);
        checkParametersInRange (h);

        // The instance played after the state; it plays again if the round trip restored one since.
        if (checkStateRoundTrip (h))
            playBlock (h, nullptr);
    }
    else
    {
        // What a host sent is its own to read back; the audio must stay finite, and the state the
        // instance saves now must restore into a working instance.
        fuzzParameters (h, data + 1, size - 1);
        const auto saved = h.plugin.getState();
        h.plugin.setState (saved.getData(), saved.getSize());
        h.holdsFirstState = false;
        playBlock (h, nullptr);
    }

    if (! h.holdsFirstState)
    {
        h.plugin.setState (h.firstState.getData(), h.firstState.getSize());
        h.holdsFirstState = true;
    }

    h.hold->take();
    return 0;
}
