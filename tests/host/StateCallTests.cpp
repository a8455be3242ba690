// The built bundle reached as a plain VST3 host reaches it, with nothing of JUCE's hosting in between:
// its module opened with dlopen, its factory, component and edit controller. Some hosts hold a lock of
// their own around their state calls (IComponent::setState, IEditController::setComponentState, and
// the preset loads made of them) that their IComponentHandler::restartComponent takes too, so a
// restart sent from inside such a call hangs them. The component handler here fails the test when
// the plug-in calls it during one, and records what reaches it afterwards: the host must still learn
// every change (parameter values, the latency).

#include "HostTestSupport.h"
#include "presets/FactoryPresets.h"

#include "tests/vst3/Vst3SdkHeaders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <dlfcn.h>
#include <functional>
#include <mutex>
#include <poll.h>
#include <thread>

// Last: Xlib defines macros (None, Bool, Status...) that other headers must not meet.
#include <X11/Xlib.h>

// The SDK's interfaces are COM-style, released through release(), never deleted through a base.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace
{
namespace sb = Steinberg;
namespace vst = Steinberg::Vst;
using namespace undulor;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int pitchLatency = 768; // the Pitch centre delay, 16 ms at 48 kHz
constexpr int deliveryTimeoutMs = 3000;

/** One restartComponent call as the host saw it. */
struct Restart
{
    sb::int32 flags = 0;
    bool duringStateCall = false;
    std::thread::id thread;
};

/** The host's component handler: records every restart and whether the host was inside one of its
    state calls when it came. It may be called from any thread (the plug-in's own message thread). */
class ComponentHandler : public vst::IComponentHandler
{
public:
    sb::tresult PLUGIN_API queryInterface (const sb::TUID queried, void** object) override
    {
        if (sb::FUnknownPrivate::iidEqual (queried, vst::IComponentHandler::iid) ||
            sb::FUnknownPrivate::iidEqual (queried, sb::FUnknown::iid))
        {
            *object = static_cast<vst::IComponentHandler*> (this);
            return sb::kResultOk;
        }
        *object = nullptr;
        return sb::kNoInterface;
    }
    sb::uint32 PLUGIN_API addRef() override
    {
        return 1;
    }
    sb::uint32 PLUGIN_API release() override
    {
        return 1;
    }

    sb::tresult PLUGIN_API beginEdit (vst::ParamID) override
    {
        return sb::kResultOk;
    }
    sb::tresult PLUGIN_API performEdit (vst::ParamID, vst::ParamValue) override
    {
        return sb::kResultOk;
    }
    sb::tresult PLUGIN_API endEdit (vst::ParamID) override
    {
        return sb::kResultOk;
    }

    sb::tresult PLUGIN_API restartComponent (sb::int32 flags) override
    {
        const Restart restart { flags, insideStateCall.load(), std::this_thread::get_id() };
        const std::lock_guard<std::mutex> lock (mutex);
        restarts.push_back (restart);
        return sb::kResultOk;
    }

    std::vector<Restart> received()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return restarts;
    }

    void clear()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        restarts.clear();
    }

    /** The host marks its state calls with this, as a host holding a lock around them would. */
    std::atomic<bool> insideStateCall { false };

private:
    std::mutex mutex;
    std::vector<Restart> restarts;
};

/** The bundle's module, opened once per test. */
class Module
{
public:
    Module()
    {
        const auto library = hosttest::builtBundle().getChildFile ("Contents/x86_64-linux/Undulor.so");
        handle = dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return;

        using EntryFunction = bool (*) (void*);
        using FactoryFunction = sb::IPluginFactory* (*) ();
        auto entry = reinterpret_cast<EntryFunction> (dlsym (handle, "ModuleEntry"));
        auto getFactory = reinterpret_cast<FactoryFunction> (dlsym (handle, "GetPluginFactory"));
        if (entry == nullptr || getFactory == nullptr || ! entry (handle))
            return;

        entered = true;
        factory = sb::owned (getFactory());
    }

    ~Module()
    {
        factory = nullptr;
        if (entered)
            if (auto exit = reinterpret_cast<bool (*)()> (dlsym (handle, "ModuleExit")))
                exit();
        if (handle != nullptr)
            dlclose (handle);
    }

    Module (const Module&) = delete;
    Module& operator= (const Module&) = delete;

    void* handle = nullptr;
    bool entered = false;
    sb::IPtr<sb::IPluginFactory> factory;
};

template <typename Interface>
sb::IPtr<Interface> queryFrom (sb::FUnknown* object)
{
    Interface* result = nullptr;
    if (object != nullptr &&
        object->queryInterface (Interface::iid, reinterpret_cast<void**> (&result)) == sb::kResultOk)
        return sb::owned (result);
    return {};
}

/** One instance as a host sets it up: component and edit controller created, initialised and
    connected, the host's component handler given, stereo 32-bit processing set up and active. */
class Instance
{
public:
    Instance (sb::IPluginFactory& factory, ComponentHandler& handlerIn) : handler (handlerIn)
    {
        for (sb::int32 i = 0; i < factory.countClasses(); ++i)
        {
            sb::PClassInfo info;
            factory.getClassInfo (i, &info);
            if (std::strcmp (info.category, kVstAudioEffectClass) == 0)
            {
                vst::IComponent* created = nullptr;
                factory.createInstance (info.cid, vst::IComponent::iid, reinterpret_cast<void**> (&created));
                component = sb::owned (created);
                classId = sb::FUID::fromTUID (info.cid);
                break;
            }
        }
        if (component == nullptr || component->initialize (nullptr) != sb::kResultOk)
            return;

        sb::TUID controllerId {};
        component->getControllerClassId (controllerId);
        vst::IEditController* createdController = nullptr;
        factory.createInstance (controllerId, vst::IEditController::iid, reinterpret_cast<void**> (&createdController));
        controller = sb::owned (createdController);
        if (controller == nullptr || controller->initialize (nullptr) != sb::kResultOk)
            return;

        componentConnection = queryFrom<vst::IConnectionPoint> (component);
        controllerConnection = queryFrom<vst::IConnectionPoint> (controller);
        if (componentConnection != nullptr && controllerConnection != nullptr)
        {
            componentConnection->connect (controllerConnection);
            controllerConnection->connect (componentConnection);
        }
        controller->setComponentHandler (&handler);

        processor = queryFrom<vst::IAudioProcessor> (component);
        if (processor == nullptr)
            return;

        vst::SpeakerArrangement stereo = vst::SpeakerArr::kStereo;
        processor->setBusArrangements (&stereo, 1, &stereo, 1);
        component->activateBus (vst::kAudio, vst::kInput, 0, true);
        component->activateBus (vst::kAudio, vst::kOutput, 0, true);
        vst::ProcessSetup setup { vst::kRealtime, vst::kSample32, blockSize, sampleRate };
        processor->setupProcessing (setup);
        component->setActive (true);
        processor->setProcessing (true);
        ready = true;
    }

    ~Instance()
    {
        if (processor != nullptr)
        {
            processor->setProcessing (false);
            component->setActive (false);
        }
        if (componentConnection != nullptr && controllerConnection != nullptr)
        {
            componentConnection->disconnect (controllerConnection);
            controllerConnection->disconnect (componentConnection);
        }
        if (controller != nullptr)
        {
            controller->setComponentHandler (nullptr);
            controller->terminate();
        }
        if (component != nullptr)
            component->terminate();
    }

    Instance (const Instance&) = delete;
    Instance& operator= (const Instance&) = delete;

    /** The component's state, as a host reads it for a project. */
    juce::MemoryBlock getState()
    {
        sb::MemoryStream stream;
        component->getState (&stream);
        return { stream.getData(), (size_t) stream.getSize() };
    }

    /** A project's state restored: the component's, then the same bytes to the edit controller. */
    bool restoreState (const juce::MemoryBlock& state)
    {
        sb::MemoryStream stream (const_cast<void*> (state.getData()), (sb::TSize) state.getSize());
        const ScopedStateCall call (handler);
        const bool componentTookIt = component->setState (&stream) == sb::kResultTrue;
        stream.seek (0, sb::IBStream::kIBSeekSet, nullptr);
        controller->setComponentState (&stream);
        return componentTookIt;
    }

    /** A .vstpreset file loaded as a host's preset browser loads it (Steinberg's PresetFile: the
        component state to the component and to the edit controller, then the controller's own). */
    bool loadPresetFile (const juce::MemoryBlock& file)
    {
        sb::MemoryStream stream (const_cast<void*> (file.getData()), (sb::TSize) file.getSize());
        const ScopedStateCall call (handler);
        return vst::PresetFile::loadPreset (&stream, classId, component, controller);
    }

    /** Waits, the plug-in's message thread running on its own, until nothing has reached the host for
        a while: what setting up the instance sends is then over. */
    void settle()
    {
        size_t seen = handler.received().size();
        auto quietSince = std::chrono::steady_clock::now();
        const auto giveUp = quietSince + std::chrono::milliseconds (deliveryTimeoutMs);
        while (std::chrono::steady_clock::now() < giveUp &&
               std::chrono::steady_clock::now() - quietSince < std::chrono::milliseconds (300))
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
            if (const auto now = handler.received().size(); now != seen)
            {
                seen = now;
                quietSince = std::chrono::steady_clock::now();
            }
        }
    }

    ComponentHandler& handler;
    sb::FUID classId;
    sb::IPtr<vst::IComponent> component;
    sb::IPtr<vst::IEditController> controller;
    sb::IPtr<vst::IAudioProcessor> processor;
    sb::IPtr<vst::IConnectionPoint> componentConnection, controllerConnection;
    bool ready = false;

private:
    struct ScopedStateCall
    {
        explicit ScopedStateCall (ComponentHandler& h) : handler (h)
        {
            handler.insideStateCall = true;
        }
        ~ScopedStateCall()
        {
            handler.insideStateCall = false;
        }
        ComponentHandler& handler;
    };
};

/** The restarts that came during a state call, each as its flags. */
std::vector<sb::int32> restartsDuringStateCalls (const std::vector<Restart>& restarts)
{
    std::vector<sb::int32> flags;
    for (const auto& restart : restarts)
        if (restart.duringStateCall)
            flags.push_back (restart.flags);
    return flags;
}

sb::int32 flagsAfterStateCalls (const std::vector<Restart>& restarts)
{
    sb::int32 flags = 0;
    for (const auto& restart : restarts)
        if (! restart.duringStateCall)
            flags |= restart.flags;
    return flags;
}

/** Waits until `done` is true or the time is up, the plug-in's message thread running on its own.
    Returns `done()`. */
template <typename Condition>
bool waitUntil (Condition&& done)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds (deliveryTimeoutMs);
    while (! done() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    return done();
}

juce::String targetOf (const presets::FactoryPreset& preset)
{
    for (const auto& setting : preset.settings)
        if (setting.startsWith ("Target="))
            return setting.fromFirstOccurrenceOf ("=", false, false).trim();
    return "Volume";
}
} // namespace

// A project's state in Pitch restored into an instance in Volume: nothing reaches the host during the
// state calls; afterwards the host learns that the parameter values changed and that the latency did,
// and reads the Pitch latency.
TEST (HostStateCalls, ProjectStateRestartsTheHostOnlyAfterTheCalls)
{
    Module module;
    ASSERT_NE (module.factory, nullptr) << "the bundle's module did not load";
    ComponentHandler handler;

    // A state saved in Pitch: a Pitch preset loaded into one instance, its state read back.
    juce::MemoryBlock pitchState;
    {
        Instance source (*module.factory, handler);
        ASSERT_TRUE (source.ready);
        juce::MemoryBlock preset;
        ASSERT_TRUE (juce::File (UNDULOR_TEST_PRESETS_DIR).getChildFile ("Seasick.vstpreset").loadFileAsData (preset));
        ASSERT_TRUE (source.loadPresetFile (preset));
        pitchState = source.getState();
        source.settle();
    }

    handler.clear();
    Instance instance (*module.factory, handler);
    ASSERT_TRUE (instance.ready);
    instance.settle();
    ASSERT_EQ (instance.processor->getLatencySamples(), 0u) << "a new instance starts in Volume";
    handler.clear();

    ASSERT_TRUE (instance.restoreState (pitchState));

    EXPECT_EQ (restartsDuringStateCalls (handler.received()), std::vector<sb::int32>())
        << "restartComponent (flags as listed) was called while the host was inside setState/setComponentState";

    EXPECT_TRUE (waitUntil (
        [&]
        {
            const auto flags = flagsAfterStateCalls (handler.received());
            return (flags & vst::kLatencyChanged) != 0 && (flags & vst::kParamValuesChanged) != 0 &&
                   instance.processor->getLatencySamples() == (sb::uint32) pitchLatency;
        }))
        << "flags after the calls: " << flagsAfterStateCalls (handler.received())
        << ", latency: " << instance.processor->getLatencySamples();
}

// Every factory preset loaded as a host loads a .vstpreset: no restart during the load; afterwards the
// host learns the new parameter values and, for the Pitch presets, the latency change.
TEST (HostStateCalls, FactoryPresetLoadsRestartTheHostOnlyAfterTheLoad)
{
    Module module;
    ASSERT_NE (module.factory, nullptr) << "the bundle's module did not load";

    const auto factoryPresets = presets::readFactoryPresets (juce::File (UNDULOR_TEST_PRESET_SOURCE));
    ASSERT_FALSE (factoryPresets.empty());

    for (const auto& preset : factoryPresets)
    {
        SCOPED_TRACE (preset.name.toStdString());
        const bool pitch = targetOf (preset) == "Pitch";

        juce::MemoryBlock file;
        ASSERT_TRUE (
            juce::File (UNDULOR_TEST_PRESETS_DIR).getChildFile (preset.name + ".vstpreset").loadFileAsData (file));

        ComponentHandler handler;
        Instance instance (*module.factory, handler);
        ASSERT_TRUE (instance.ready);
        instance.settle();
        handler.clear();

        ASSERT_TRUE (instance.loadPresetFile (file));

        EXPECT_EQ (restartsDuringStateCalls (handler.received()), std::vector<sb::int32>())
            << "restartComponent (flags as listed) was called while the host was loading the preset";

        EXPECT_TRUE (waitUntil (
            [&]
            {
                const auto flags = flagsAfterStateCalls (handler.received());
                return (flags & vst::kParamValuesChanged) != 0 &&
                       (! pitch || ((flags & vst::kLatencyChanged) != 0 &&
                                    instance.processor->getLatencySamples() == (sb::uint32) pitchLatency));
            }))
            << "flags after the load: " << flagsAfterStateCalls (handler.received())
            << ", latency: " << instance.processor->getLatencySamples();

        if (! pitch)
        {
            instance.settle();
            EXPECT_EQ (instance.processor->getLatencySamples(), 0u);
        }
    }
}

namespace
{
/** The host's window frame for the plug-in's editor, and the host's run loop (Linux): once the editor
    is attached to it, the plug-in's message thread is the host's thread, which runs the plug-in's
    events through turn(). This is how a GUI host such as Ardour runs a VST3 on Linux. */
class HostRunLoop : public sb::IPlugFrame, public sb::Linux::IRunLoop
{
public:
    sb::tresult PLUGIN_API queryInterface (const sb::TUID queried, void** object) override
    {
        if (sb::FUnknownPrivate::iidEqual (queried, sb::Linux::IRunLoop::iid))
        {
            *object = static_cast<sb::Linux::IRunLoop*> (this);
            return sb::kResultOk;
        }
        if (sb::FUnknownPrivate::iidEqual (queried, sb::IPlugFrame::iid) ||
            sb::FUnknownPrivate::iidEqual (queried, sb::FUnknown::iid))
        {
            *object = static_cast<sb::IPlugFrame*> (this);
            return sb::kResultOk;
        }
        *object = nullptr;
        return sb::kNoInterface;
    }
    sb::uint32 PLUGIN_API addRef() override
    {
        return 1;
    }
    sb::uint32 PLUGIN_API release() override
    {
        return 1;
    }

    sb::tresult PLUGIN_API resizeView (sb::IPlugView* view, sb::ViewRect* rect) override
    {
        return view != nullptr && rect != nullptr ? view->onSize (rect) : sb::kInvalidArgument;
    }

    sb::tresult PLUGIN_API registerEventHandler (sb::Linux::IEventHandler* handler,
                                                 sb::Linux::FileDescriptor fd) override
    {
        handlers.push_back ({ handler, fd });
        return sb::kResultOk;
    }
    sb::tresult PLUGIN_API unregisterEventHandler (sb::Linux::IEventHandler* handler) override
    {
        handlers.erase (std::remove_if (handlers.begin(), handlers.end(),
                                        [handler] (const auto& entry) { return entry.first == handler; }),
                        handlers.end());
        return sb::kResultOk;
    }
    sb::tresult PLUGIN_API registerTimer (sb::Linux::ITimerHandler* handler, sb::Linux::TimerInterval) override
    {
        timers.push_back (handler);
        return sb::kResultOk;
    }
    sb::tresult PLUGIN_API unregisterTimer (sb::Linux::ITimerHandler* handler) override
    {
        timers.erase (std::remove (timers.begin(), timers.end(), handler), timers.end());
        return sb::kResultOk;
    }

    /** One turn of the loop: waits up to 10 ms for the plug-in's file descriptors, then runs the
        handlers of those that are ready, and the timers. */
    void turn()
    {
        std::vector<pollfd> fds;
        for (const auto& entry : handlers)
            fds.push_back ({ entry.second, POLLIN, 0 });
        ::poll (fds.data(), (nfds_t) fds.size(), 10);

        const auto current = handlers;
        for (size_t i = 0; i < fds.size() && i < current.size(); ++i)
            if ((fds[i].revents & POLLIN) != 0)
                current[i].first->onFDIsSet (current[i].second);
        for (auto* timer : std::vector<sb::Linux::ITimerHandler*> (timers))
            timer->onTimer();
    }

    bool hasHandlers() const
    {
        return ! handlers.empty();
    }

private:
    std::vector<std::pair<sb::Linux::IEventHandler*, sb::Linux::FileDescriptor>> handlers;
    std::vector<sb::Linux::ITimerHandler*> timers;
};

/** The plug-in's editor in a window of the host's, on the X display. */
class AttachedEditor
{
public:
    explicit AttachedEditor (Instance& instance)
    {
        // Xlib's default handler ends the process on any X error; a GUI host (GTK's, say) reports
        // them instead, and so does this one.
        XSetErrorHandler (
            [] (Display*, XErrorEvent* error)
            {
                std::fprintf (stderr, "X error %d (request %d)\n", (int) error->error_code, (int) error->request_code);
                return 0;
            });
        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return;
        window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 800, 600, 0, 0, 0);
        XFlush (display);

        view = sb::owned (instance.controller->createView (vst::ViewType::kEditor));
        if (view == nullptr)
            return;
        view->setFrame (&loop);
        attached =
            view->attached (reinterpret_cast<void*> (window), sb::kPlatformTypeX11EmbedWindowID) == sb::kResultTrue;
    }

    ~AttachedEditor()
    {
        if (attached)
            view->removed();
        if (view != nullptr)
            view->setFrame (nullptr);
        view = nullptr;
        if (display != nullptr)
        {
            XDestroyWindow (display, window);
            XCloseDisplay (display);
        }
    }

    AttachedEditor (const AttachedEditor&) = delete;
    AttachedEditor& operator= (const AttachedEditor&) = delete;

    /** Turns the host's loop until `done` is true or the time is up. Returns `done()`. */
    template <typename Condition>
    bool turnUntil (Condition&& done, int milliseconds = deliveryTimeoutMs)
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);
        while (! done() && std::chrono::steady_clock::now() < giveUp)
            loop.turn();
        return done();
    }

    Display* display = nullptr;
    Window window = 0;
    HostRunLoop loop;
    sb::IPtr<sb::IPlugView> view;
    bool attached = false;
};
} // namespace

// As above, with the plug-in's editor open in a GUI host (Ardour, say) that runs the plug-in's events
// on its own thread: the host's state calls now come on the plug-in's message thread, where a restart
// would otherwise reach the host at once. Needs an X display (ctest runs it under xvfb-run).
TEST (HostStateCallsOnTheHostsThread, ProjectStateAndPresetsRestartTheHostOnlyAfterTheCalls)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (the test host_state_calls_on_the_hosts_thread runs it under xvfb-run)";

    Module module;
    ASSERT_NE (module.factory, nullptr) << "the bundle's module did not load";

    const auto presetFolder = juce::File (UNDULOR_TEST_PRESETS_DIR);
    juce::MemoryBlock pitchPreset, volumePreset;
    ASSERT_TRUE (presetFolder.getChildFile ("Seasick.vstpreset").loadFileAsData (pitchPreset));
    ASSERT_TRUE (presetFolder.getChildFile ("Slow Swell.vstpreset").loadFileAsData (volumePreset));

    ComponentHandler handler;
    Instance instance (*module.factory, handler);
    ASSERT_TRUE (instance.ready);
    AttachedEditor editor (instance);
    ASSERT_NE (editor.display, nullptr) << "cannot open the X display";
    ASSERT_TRUE (editor.attached) << "the editor did not attach to the host's window";
    ASSERT_TRUE (editor.loop.hasHandlers()) << "the plug-in registered nothing with the host's run loop";

    // What opening the editor sends is over once the loop has been quiet for a while.
    size_t seen = 0;
    auto quietSince = std::chrono::steady_clock::now();
    editor.turnUntil (
        [&]
        {
            if (const auto now = handler.received().size(); now != seen)
            {
                seen = now;
                quietSince = std::chrono::steady_clock::now();
            }
            return std::chrono::steady_clock::now() - quietSince > std::chrono::milliseconds (300);
        });

    // A Pitch preset, a project state in Volume, the Pitch preset again: each change of mode moves the
    // latency, which the host must learn after the call.
    const auto volumeState = [&]
    {
        ComponentHandler otherHandler;
        Instance other (*module.factory, otherHandler);
        other.loadPresetFile (volumePreset);
        return other.getState();
    }();

    const std::vector<std::pair<const char*, std::function<bool()>>> steps {
        { "Pitch preset", [&] { return instance.loadPresetFile (pitchPreset); } },
        { "project state in Volume", [&] { return instance.restoreState (volumeState); } },
        { "Pitch preset again", [&] { return instance.loadPresetFile (pitchPreset); } },
    };
    const std::vector<sb::uint32> latencies { (sb::uint32) pitchLatency, 0, (sb::uint32) pitchLatency };

    for (size_t i = 0; i < steps.size(); ++i)
    {
        SCOPED_TRACE (steps[i].first);
        handler.clear();
        ASSERT_TRUE (steps[i].second());

        EXPECT_EQ (restartsDuringStateCalls (handler.received()), std::vector<sb::int32>())
            << "restartComponent (flags as listed) was called while the host was inside its state call";

        EXPECT_TRUE (editor.turnUntil (
            [&]
            {
                const auto flags = flagsAfterStateCalls (handler.received());
                return (flags & vst::kParamValuesChanged) != 0 && (flags & vst::kLatencyChanged) != 0 &&
                       instance.processor->getLatencySamples() == latencies[i];
            }))
            << "flags after the call: " << flagsAfterStateCalls (handler.received())
            << ", latency: " << instance.processor->getLatencySamples();

        for (const auto& restart : handler.received())
            EXPECT_EQ (restart.thread, std::this_thread::get_id())
                << "a restart came on another thread than the host's (flags " << restart.flags << ")";
    }
}

#pragma GCC diagnostic pop
