// undulor: the plug-in as a desktop application. JUCE's standalone holder plays the processor through an
// audio device (ALSA or JACK) and remembers the device, the input muting and the plug-in's state in
// ~/.config/Undulor.settings. This application class is JUCE's own, with these additions: a remembered
// device that cannot be opened gives way to a working one, and without any audio device the window
// still opens and says so; SIGTERM quits as the close button does; on Linux, --help and --version
// print and exit, and without a usable display the program says so in one line instead of starting.

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>

#if JUCE_USE_CUSTOM_PLUGIN_STANDALONE_ENTRYPOINT
#include <dlfcn.h>
#endif

namespace
{
volatile std::sig_atomic_t terminationRequested = 0;

extern "C" void requestTermination (int)
{
    terminationRequested = 1;
}

class UndulorStandaloneApp final : public juce::JUCEApplication, private juce::Timer
{
public:
    UndulorStandaloneApp()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.folderName = "~/.config";
        appProperties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override
    {
        return juce::CharPointer_UTF8 (JucePlugin_Name);
    }

    const juce::String getApplicationVersion() override
    {
        return JucePlugin_VersionString;
    }

    bool moreThanOneInstanceAllowed() override
    {
        return true;
    }

    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        const auto background =
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
        const auto remembered = rememberedDeviceName();
        window = std::make_unique<juce::StandaloneFilterWindow> (getApplicationName(), background,
                                                                 appProperties.getUserSettings(), false);
        window->setVisible (true);

#if JUCE_WINDOWS
        std::signal (SIGTERM, requestTermination);
#else
        struct sigaction action
        {
        };
        action.sa_handler = requestTermination;
        sigemptyset (&action.sa_mask);
        sigaction (SIGTERM, &action, nullptr);
#endif
        startTimerHz (20);

        if (auto* device = window->getDeviceManager().getCurrentAudioDevice(); device == nullptr)
        {
            if (const auto chosen = openFallbackDevice(); chosen.isNotEmpty())
                showFallbackNotice (remembered, chosen);
            else
                showNoDeviceNotice();
        }
        else if (remembered.isNotEmpty() && device->getName() != remembered)
        {
            // JUCE opened the remembered type's default device in place of the one that is gone; the
            // settings still name that one, which is used again once it is back.
            showFallbackNotice (remembered, describe (*device));
        }
    }

    void shutdown() override
    {
        stopTimer();
        window = nullptr;
        appProperties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (window != nullptr)
            window->pluginHolder->savePluginState();

        // A notice or a dialog still open is closed first; quitting waits for it.
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100,
                                         []
                                         {
                                             if (auto* app = juce::JUCEApplicationBase::getInstance())
                                                 app->systemRequestedQuit();
                                         });
        }
        else
        {
            quit();
        }
    }

private:
    void timerCallback() override
    {
        if (terminationRequested != 0)
        {
            stopTimer();
            systemRequestedQuit();
        }
    }

    // The holder opens the remembered device, and a remembered device that is gone gives way to its
    // type's default device. A remembered type with no device named (JACK chosen once while no JACK
    // server ran shows "<< none >>" and is saved so) opens nothing, however many devices that type
    // has now: then the remembered type's default device is opened if it has one, else the default
    // device of the first type that has any. Returns what was opened, as "TYPE "DEVICE"", or nothing.
    juce::String openFallbackDevice()
    {
        auto& devices = window->getDeviceManager();
        const auto remembered = devices.getCurrentAudioDeviceType();

        const auto openDefaultDevice = [&devices] (juce::AudioIODeviceType& type)
        {
            const auto outputs = type.getDeviceNames (false);
            const auto inputs = type.getDeviceNames (true);
            if (outputs.isEmpty() && inputs.isEmpty())
                return false;

            // Chosen as the user's choice, so that the settings remember it.
            if (devices.getCurrentAudioDeviceType() != type.getTypeName())
            {
                devices.setCurrentAudioDeviceType (type.getTypeName(), true);
            }
            else
            {
                auto setup = devices.getAudioDeviceSetup();
                setup.outputDeviceName = outputs[type.getDefaultDeviceIndex (false)];
                setup.inputDeviceName = inputs[type.getDefaultDeviceIndex (true)];
                devices.setAudioDeviceSetup (setup, true);
            }
            return devices.getCurrentAudioDevice() != nullptr;
        };

        auto opened = false;
        for (auto* type : devices.getAvailableDeviceTypes())
            if (type->getTypeName() == remembered)
                opened = openDefaultDevice (*type);

        for (auto* type : devices.getAvailableDeviceTypes())
            if (! opened && type->getTypeName() != remembered)
                opened = openDefaultDevice (*type);

        auto* device = devices.getCurrentAudioDevice();
        if (device == nullptr)
            return {};

        window->pluginHolder->saveAudioDeviceState();
        return describe (*device);
    }

    static juce::String describe (juce::AudioIODevice& device)
    {
        return device.getTypeName() + " \"" + device.getName() + "\"";
    }

    // The output device the settings name (JUCE names a device that plays and records once).
    juce::String rememberedDeviceName()
    {
        const auto setup = appProperties.getUserSettings()->getXmlValue ("audioSetup");
        if (setup == nullptr)
            return {};

        const auto both = setup->getStringAttribute ("audioDeviceName");
        return both.isNotEmpty() ? both : setup->getStringAttribute ("audioOutputDeviceName");
    }

    void showFallbackNotice (const juce::String& remembered, const juce::String& chosen)
    {
        const auto what = remembered.isNotEmpty() ? "The remembered audio device \"" + remembered + "\""
                                                  : juce::String ("The remembered audio device");
        const juce::String message = what + " could not be opened, so " + getApplicationName() + " plays through " +
                                     chosen + ". Choose another with Options > Audio/MIDI Settings.";

        std::cerr << "undulor: audio device: " << message << "\n" << std::flush;

        juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                          .withIconType (juce::MessageBoxIconType::InfoIcon)
                                          .withTitle ("Audio device")
                                          .withMessage (message)
                                          .withButton ("OK")
                                          .withAssociatedComponent (window.get()),
                                      std::function<void (int)>());
    }

    // When no device opens at all, the plug-in still runs in its window, silent until a device is
    // chosen.
    void showNoDeviceNotice()
    {
#if JUCE_WINDOWS
        const juce::String where = "(Windows Audio or DirectSound).";
#else
        const juce::String where = "(ALSA, or JACK where a JACK server or PipeWire runs).";
#endif
        const juce::String message = "No audio device could be opened, so " + getApplicationName() +
                                     " is silent for now. Choose a device with Options > Audio/MIDI "
                                     "Settings " +
                                     where;

        std::cerr << "undulor: no audio device: " << message << "\n" << std::flush;

        juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                          .withIconType (juce::MessageBoxIconType::WarningIcon)
                                          .withTitle ("No audio device")
                                          .withMessage (message)
                                          .withButton ("OK")
                                          .withAssociatedComponent (window.get()),
                                      std::function<void (int)>());
    }

    juce::ApplicationProperties appProperties;
    std::unique_ptr<juce::StandaloneFilterWindow> window;
};
} // namespace

START_JUCE_APPLICATION (UndulorStandaloneApp)

#if JUCE_USE_CUSTOM_PLUGIN_STANDALONE_ENTRYPOINT
namespace
{
void printUsage (std::ostream& out)
{
    out << "Usage: undulor [--help | --version]\n"
           "Plays the "
        << JucePlugin_Name
        << " modulation effect (tremolo, moving phase, vibrato, auto-pan) on live audio through ALSA\n"
           "or JACK, in a window. The audio device, the input muting and the settings are remembered in\n"
           "~/.config/Undulor.settings; choose the device with Options > Audio/MIDI Settings.\n"
           "\n"
           "  --help     print this text and exit\n"
           "  --version  print the version and exit\n";
}

// JUCE opens the display named by DISPLAY (":0.0" when unset) and goes on without one, which the
// window cannot survive. libX11 is loaded at run time, as JUCE loads it.
juce::String unusableDisplayReason()
{
    const char* variable = std::getenv ("DISPLAY");
    const juce::String name = variable != nullptr && *variable != 0 ? juce::String (variable) : juce::String (":0.0");

    auto* library = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (library == nullptr)
        return "the X11 library (libX11.so.6) could not be loaded";

    using OpenDisplay = void* (*) (const char*);
    using CloseDisplay = int (*) (void*);
    auto openDisplay = reinterpret_cast<OpenDisplay> (dlsym (library, "XOpenDisplay"));
    auto closeDisplay = reinterpret_cast<CloseDisplay> (dlsym (library, "XCloseDisplay"));

    juce::String reason;
    if (openDisplay == nullptr || closeDisplay == nullptr)
        reason = "the X11 library (libX11.so.6) lacks XOpenDisplay";
    else if (auto* display = openDisplay (name.toRawUTF8()); display == nullptr)
        reason = "cannot open the display \"" + name + "\"" +
                 (variable == nullptr ? juce::String (" (DISPLAY is not set)") : juce::String());
    else
        closeDisplay (display);

    dlclose (library);
    return reason;
}
} // namespace

extern "C" int main (int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp (argv[i], "--help") == 0 || std::strcmp (argv[i], "-h") == 0)
        {
            printUsage (std::cout);
            return 0;
        }

        if (std::strcmp (argv[i], "--version") == 0)
        {
            std::cout << JucePlugin_Name << " " << JucePlugin_VersionString << "\n";
            return 0;
        }

        if (argv[i][0] == '-')
        {
            std::cerr << "undulor: unknown option " << argv[i] << "\n";
            printUsage (std::cerr);
            return 2;
        }
    }

    if (const auto reason = unusableDisplayReason(); reason.isNotEmpty())
    {
        std::cerr << "undulor: " << reason << "; " << JucePlugin_Name
                  << " needs a graphical desktop session to show its window.\n";
        return 1;
    }

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
#endif
