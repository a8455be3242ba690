/*
 * Loads the plug-in's factory, builds and connects its component and edit controller, and then
 * feeds it audio blocks with parameter changes. The constructor of Plugin takes the objects
 * through the VST3 life cycle up to processing, and the destructor walks the same steps back. In
 * between, a caller fills a ParameterChanges, hands it to process() and clears it before the next
 * block, while a shared ProcessContext carries the song position from block to block. The change
 * lists are fixed arrays inside their objects, so a full list refuses further entries instead of
 * growing.
 */
#pragma once

// A minimal VST3 host for programs that compile the plug-in's (patched) VST3 wrapper in: the plug-in
// is reached the way a host reaches it, through GetPluginFactory, IComponent, IAudioProcessor and
// IEditController, with nothing of JUCE's hosting in between. Used by the real-time test (the whole
// process call, counted) and the VST3 boundary fuzzer. process() allocates nothing itself.

#include <juce_audio_processors/juce_audio_processors.h>

#include "Vst3SdkHeaders.h"

#include <array>
#include <vector>

// The wrapper's entry points, compiled into this program.
extern "C" Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory();
extern "C" bool ModuleEntry (void*);
// Pairs with ModuleEntry: the entry call comes before the factory is fetched, the exit call after
// the last reference to it is dropped.
extern "C" bool ModuleExit();

// The SDK's interfaces are COM-style, released through release(), never deleted through a base.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace undulor::vst3test
{
namespace sb = Steinberg;
namespace vst = Steinberg::Vst;

/** Host objects here live on the stack or in the host: reference counting is a no-op. */
#define UNDULOR_VST3_HOST_OBJECT                                                                                       \
    sb::tresult PLUGIN_API queryInterface (const sb::TUID, void** object) override                                     \
    {                                                                                                                  \
        *object = nullptr;                                                                                             \
        return sb::kNoInterface;                                                                                       \
    }                                                                                                                  \
    sb::uint32 PLUGIN_API addRef() override                                                                            \
    {                                                                                                                  \
        return 1;                                                                                                      \
    }                                                                                                                  \
    sb::uint32 PLUGIN_API release() override                                                                           \
    {                                                                                                                  \
        return 1;                                                                                                      \
    }

/** One parameter's changes in one block, at most `capacity` points. */
class ParameterQueue : public vst::IParamValueQueue
{
public:
    // Interface queries on this object fail, so the plug-in has to use it through the pointer it
    // was given; addRef does not prolong its life.
    UNDULOR_VST3_HOST_OBJECT

    static constexpr int capacity = 16;

    // Makes the queue ready for reuse under another id. Old points stay in the array but are out
    // of reach, because reads are checked against numPoints.
    void reset (vst::ParamID newId)
    {
        id = newId;
        numPoints = 0;
    }

    vst::ParamID PLUGIN_API getParameterId() override
    {
        return id;
    }
    sb::int32 PLUGIN_API getPointCount() override
    {
        return numPoints;
    }
    sb::tresult PLUGIN_API getPoint (sb::int32 index, sb::int32& sampleOffset, vst::ParamValue& value) override
    {
        // On a bad index both output arguments keep the values they had.
        if (index < 0 || index >= numPoints)
            return sb::kResultFalse;
        sampleOffset = points[(size_t) index].offset;
        value = points[(size_t) index].value;
        return sb::kResultTrue;
    }
    // Appends in call order, without sorting by offset or merging equal offsets, so a caller that
    // needs rising offsets must add the points that way. The 17th point is refused and index is
    // left alone.
    sb::tresult PLUGIN_API addPoint (sb::int32 sampleOffset, vst::ParamValue value, sb::int32& index) override
    {
        if (numPoints >= capacity)
            return sb::kResultFalse;
        points[(size_t) numPoints] = { sampleOffset, value };
        // The new point's index is the count before the increment: the first point gets 0 and
        // leaves numPoints at 1.
        index = numPoints++;
        return sb::kResultTrue;
    }

private:
    struct Point
    {
        sb::int32 offset = 0;
        vst::ParamValue value = 0.0;
    };

    vst::ParamID id = 0;
    sb::int32 numPoints = 0;
    std::array<Point, capacity> points {};
};

/** The parameter changes of one block, for at most `capacity` parameters. */
class ParameterChanges : public vst::IParameterChanges
{
public:
    UNDULOR_VST3_HOST_OBJECT

    static constexpr int capacity = 64;

    void clear()
    {
        // Resetting the count is enough, since addParameterData empties a queue when it hands the
        // slot out again.
        numQueues = 0;
    }

    /** Adds a point for a parameter (its queue made on first use). */
    void add (vst::ParamID id, sb::int32 offset, vst::ParamValue value)
    {
        // Receives the queue's index and then the point's; neither is needed here. With no free
        // queue, or no room left in the queue, the change is dropped.
        sb::int32 index = 0;
        if (auto* queue = addParameterData (id, index))
            queue->addPoint (offset, value, index);
    }

    sb::int32 PLUGIN_API getParameterCount() override
    {
        return numQueues;
    }
    vst::IParamValueQueue* PLUGIN_API getParameterData (sb::int32 index) override
    {
        // The pointer leads into this object's own array, so it is good for as long as the object
        // lives, but after clear() its slot may be given to another parameter.
        return index >= 0 && index < numQueues ? &queues[(size_t) index] : nullptr;
    }
    // Finds the parameter's queue by linear search or opens the next free one, so an id has at
    // most one queue per block. Adding ids 7, 9 and 7 yields the indices 0, 1 and 0.
    vst::IParamValueQueue* PLUGIN_API addParameterData (const vst::ParamID& id, sb::int32& index) override
    {
        for (sb::int32 i = 0; i < numQueues; ++i)
            if (queues[(size_t) i].getParameterId() == id)
            {
                index = i;
                return &queues[(size_t) i];
            }

        // A 65th parameter gets null and index stays untouched, so callers have to test the
        // result.
        if (numQueues >= capacity)
            return nullptr;

        // The slot may still hold points from an earlier block, which would otherwise be reported
        // under the new id.
        queues[(size_t) numQueues].reset (id);
        index = numQueues++;
        return &queues[(size_t) index];
    }

private:
    // Room for 64 queues of 16 points sits inside the object, which is what keeps adding changes
    // free of allocation.
    std::array<ParameterQueue, capacity> queues {};
    sb::int32 numQueues = 0;
};

// Asks an object for another of its interfaces and returns an empty pointer if the object is null
// or does not offer it. A successful queryInterface has already added a reference, so owned()
// adopts that one; adding another would keep the object alive for good.
template <typename Interface>
sb::IPtr<Interface> queryFrom (sb::FUnknown* object)
{
    Interface* result = nullptr;
    if (object != nullptr &&
        object->queryInterface (Interface::iid, reinterpret_cast<void**> (&result)) == sb::kResultOk)
        return sb::owned (result);
    return {};
}

/** The plug-in's component and edit controller, connected, set up for stereo 32-bit processing and
    active. */
class Plugin
{
public:
    // Brings the plug-in up in the order VST3 prescribes: create, initialize, connect, set up the
    // buses and the processing format, activate, start processing. A missing component, controller
    // or processor ends the program through check().
    Plugin (double sampleRate, int maxBlockSize)
    {
        ModuleEntry (nullptr);
        factory = sb::owned (GetPluginFactory());

        for (sb::int32 i = 0; i < factory->countClasses(); ++i)
        {
            sb::PClassInfo info;
            factory->getClassInfo (i, &info);
            // Takes the first audio effect class and stops; a factory lists other classes too,
            // such as the edit controller's.
            if (std::strcmp (info.category, kVstAudioEffectClass) == 0)
            {
                vst::IComponent* created = nullptr;
                factory->createInstance (info.cid, vst::IComponent::iid, reinterpret_cast<void**> (&created));
                // createInstance hands over a reference, which owned() adopts. If it failed,
                // created is still null and the check below reports it.
                component = sb::owned (created);
                break;
            }
        }

        check (component != nullptr, "no audio effect class in the factory");
        component->initialize (nullptr);

        sb::TUID controllerId {};
        // The component names the class of its controller, which is then created from the same
        // factory as an object of its own.
        component->getControllerClassId (controllerId);
        vst::IEditController* createdController = nullptr;
        factory->createInstance (controllerId, vst::IEditController::iid,
                                 reinterpret_cast<void**> (&createdController));
        controller = sb::owned (createdController);
        check (controller != nullptr, "no edit controller");
        controller->initialize (nullptr);

        componentConnection = queryFrom<vst::IConnectionPoint> (component);
        controllerConnection = queryFrom<vst::IConnectionPoint> (controller);
        // Messages between the two halves need both directions, so they are connected only if both
        // offer a connection point.
        if (componentConnection != nullptr && controllerConnection != nullptr)
        {
            componentConnection->connect (controllerConnection);
            controllerConnection->connect (componentConnection);
        }

        for (sb::int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            vst::ParameterInfo info {};
            controller->getParameterInfo (i, info);
            // The bypass is recognised by its flag and kept apart, so code that runs through
            // parameterIds does not switch the plug-in to bypass by chance.
            if ((info.flags & vst::ParameterInfo::kIsBypass) != 0)
                bypassId = info.id;
            else
                parameterIds.push_back (info.id);
        }

        // A further interface of the component, not a new object; it holds its own reference and
        // must be released too.
        processor = queryFrom<vst::IAudioProcessor> (component);
        check (processor != nullptr, "the component is no audio processor");

        vst::SpeakerArrangement stereo = vst::SpeakerArr::kStereo;
        processor->setBusArrangements (&stereo, 1, &stereo, 1);
        // Buses are inactive until the host switches them on, so input and output 0 are both
        // activated before the component itself.
        component->activateBus (vst::kAudio, vst::kInput, 0, true);
        component->activateBus (vst::kAudio, vst::kOutput, 0, true);

        // VST3 wants this while the component is inactive, hence before setActive. Blocks given to
        // process() later must not exceed maxBlockSize.
        vst::ProcessSetup setup { vst::kRealtime, vst::kSample32, maxBlockSize, sampleRate };
        processor->setupProcessing (setup);
        component->setActive (true);
        processor->setProcessing (true);

        context.sampleRate = sampleRate;
        context.tempo = 120.0;
        context.timeSigNumerator = 4;
        context.timeSigDenominator = 4;
        // The flags tell the plug-in which context fields it may read; tempo, time signature and
        // musical position are all filled in.
        context.state = vst::ProcessContext::kPlaying | vst::ProcessContext::kTempoValid |
                        vst::ProcessContext::kTimeSigValid | vst::ProcessContext::kProjectTimeMusicValid;
    }

    // Undoes the constructor in reverse: stop, deactivate, disconnect, terminate, release.
    ~Plugin()
    {
        processor->setProcessing (false);
        component->setActive (false);
        if (componentConnection != nullptr && controllerConnection != nullptr)
        {
            componentConnection->disconnect (controllerConnection);
            controllerConnection->disconnect (componentConnection);
        }
        // The extra interface references go before terminate(), so that component and controller
        // are held just by their main pointers when they are shut down.
        componentConnection = nullptr;
        controllerConnection = nullptr;
        processor = nullptr;
        controller->terminate();
        component->terminate();
        controller = nullptr;
        component = nullptr;
        // The factory belongs to the module and has to be released before ModuleExit closes it.
        factory = nullptr;
        ModuleExit();
    }

    // A copy would share the same plug-in objects and shut them down a second time.
    Plugin (const Plugin&) = delete;
    Plugin& operator= (const Plugin&) = delete;

    /** One process call: `input` and `output` hold two channels of `numSamples` (they may be the same,
        as a host may process in place); `changes` go in as the block's parameter changes. */
    sb::tresult process (float** input, float** output, int numSamples, ParameterChanges* changes)
    {
        inputBus.numChannels = 2;
        inputBus.channelBuffers32 = input;
        inputBus.silenceFlags = 0;
        outputBus.numChannels = 2;
        outputBus.channelBuffers32 = output;
        // A cleared flag marks a channel as not known to be silent, so the plug-in has to read the
        // samples.
        outputBus.silenceFlags = 0;

        vst::ProcessData data;
        data.processMode = vst::kRealtime;
        data.symbolicSampleSize = vst::kSample32;
        data.numSamples = numSamples;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &inputBus;
        data.outputs = &outputBus;
        data.inputParameterChanges = changes;
        data.outputParameterChanges = &outputChanges;
        data.processContext = &context;
        // Empties what the plug-in reported for the previous block, so the list cannot fill up
        // over a long run.
        outputChanges.clear();

        const auto result = processor->process (data);

        // The position moves on after the call, so the plug-in sees the time at which its block
        // starts. At 120 beats per minute and 48000 Hz, 480 samples advance the music by 480 * 120
        // / (60 * 48000) = 0.02 quarter notes.
        context.projectTimeSamples += numSamples;
        context.projectTimeMusic += numSamples * context.tempo / (60.0 * context.sampleRate);
        return result;
    }

    /** The component's state, as a host reads it for a project. */
    juce::MemoryBlock getState()
    {
        sb::MemoryStream stream;
        component->getState (&stream);
        // The block copies the bytes, so they outlast the stream on the stack.
        return { stream.getData(), (size_t) stream.getSize() };
    }

    /** Bytes given to the component as its state, as a host restoring a project does, and then to
        the edit controller. */
    sb::tresult setState (const void* data, size_t size)
    {
        // The stream works on the caller's memory without owning it; the cast is needed because
        // its constructor takes a non-const pointer.
        sb::MemoryStream stream (const_cast<void*> (data), (sb::TSize) size);
        const auto result = component->setState (&stream);
        // The component has moved the read position, and the controller must read the same bytes
        // from the start.
        stream.seek (0, sb::IBStream::kIBSeekSet, nullptr);
        controller->setComponentState (&stream);
        return result;
    }

    sb::IPtr<sb::IPluginFactory> factory;
    sb::IPtr<vst::IComponent> component;
    sb::IPtr<vst::IAudioProcessor> processor;
    sb::IPtr<vst::IEditController> controller;
    sb::IPtr<vst::IConnectionPoint> componentConnection, controllerConnection;
    std::vector<vst::ParamID> parameterIds; // every parameter but the host's bypass, in order
    // Stays 0 if no parameter carries the bypass flag, and 0 may also be an ordinary id.
    vst::ParamID bypassId = 0;
    vst::ProcessContext context {};

private:
    // Aborts in all builds, unlike an assert, so the code after a check can use the pointer
    // without testing it again.
    static void check (bool condition, const char* what)
    {
        if (! condition)
        {
            std::fprintf (stderr, "VST3 test host: %s\n", what);
            std::abort();
        }
    }

    vst::AudioBusBuffers inputBus {}, outputBus {};
    ParameterChanges outputChanges;
};
} // namespace undulor::vst3test

#pragma GCC diagnostic pop
