// undulor: the plug-in as a desktop application. JUCE's standalone holder plays the processor through an
// audio device (ALSA or JACK) and remembers the device, the input muting and the plug-in's state in
// ~/.config/Undulor.settings. This application class is JUCE's own, with two additions: without an
// audio device the window still opens and says so, and SIGTERM quits as the close button does.

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <csignal>
#include <functional>
#include <iostream>
#include <memory>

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
        window = std::make_unique<juce::StandaloneFilterWindow> (getApplicationName(), background,
                                                                 appProperties.getUserSettings(), false);
        window->setVisible (true);

        struct sigaction action
        {
        };
        action.sa_handler = requestTermination;
        sigemptyset (&action.sa_mask);
        sigaction (SIGTERM, &action, nullptr);
        startTimerHz (20);

        if (window->getDeviceManager().getCurrentAudioDevice() == nullptr)
            showNoDeviceNotice();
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

    // The holder opens the remembered device, else the system's default; when neither opens, the
    // plug-in still runs in its window, silent until a device is chosen.
    void showNoDeviceNotice()
    {
        const juce::String message =
            "No audio device could be opened, so " + getApplicationName() +
            " is silent for now. Choose a device with Options > Audio/MIDI Settings (ALSA, or JACK "
            "where a JACK server or PipeWire runs).";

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
