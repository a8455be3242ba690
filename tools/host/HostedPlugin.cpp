#include "host/HostedPlugin.h"
#include "host/CommandLine.h"

#include <dlfcn.h>
#include <sys/utsname.h>

namespace juce
{
// JUCE's Linux message dispatcher (a modal dispatch loop is compiled out of this build).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace undulor::host
{
namespace
{
// The library inside a bundle, where JUCE's VST3 hosting looks for it:
// Contents/<machine>-linux/<bundle name>.so.
juce::File libraryInBundle (const juce::File& bundle)
{
    utsname names {};
    const juce::String machine = uname (&names) == 0 ? names.machine : "x86_64";

    return bundle.getChildFile ("Contents")
        .getChildFile (machine + "-linux")
        .getChildFile (bundle.getFileNameWithoutExtension() + ".so");
}

// Why the bundle's library cannot serve as a VST3 plug-in, asked of the dynamic loader directly
// (JUCE's hosting only reports that loading failed).
juce::String diagnoseLibrary (const juce::File& library)
{
    void* handle = dlopen (library.getFullPathName().toRawUTF8(), RTLD_LAZY | RTLD_LOCAL);

    if (handle == nullptr)
    {
        const char* reason = dlerror();
        return "cannot load " + library.getFullPathName() + ": " +
               (reason != nullptr ? juce::String (reason).fromLastOccurrenceOf (": ", false, false)
                                  : juce::String ("unknown reason"));
    }

    const bool hasFactory = dlsym (handle, "GetPluginFactory") != nullptr;
    dlclose (handle);

    return hasFactory ? library.getFullPathName() + " loads but offers no audio effect"
                      : library.getFullPathName() + " is not a VST3 plug-in (no GetPluginFactory)";
}
} // namespace

juce::File defaultBundle()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory)
        .getChildFile (".vst3")
        .getChildFile (UNDULOR_PRODUCT_NAME ".vst3");
}

HostedPlugin loadBundle (const juce::File& bundle, double sampleRate, int blockSize)
{
    if (! bundle.exists())
        throw ToolError ("no VST3 bundle at " + bundle.getFullPathName());

    if (! bundle.isDirectory() || ! bundle.hasFileExtension (".vst3"))
        throw ToolError (bundle.getFullPathName() + " is not a VST3 bundle (a folder whose name ends in .vst3)");

    const auto library = libraryInBundle (bundle);

    if (! library.existsAsFile())
        throw ToolError (bundle.getFullPathName() + " has no " +
                         library.getRelativePathFrom (bundle).replaceCharacter ('\\', '/'));

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle.getFullPathName());

    const juce::PluginDescription* effect = nullptr;
    for (const auto* type : types)
        if (! type->isInstrument)
        {
            effect = type;
            break;
        }

    if (effect == nullptr)
        throw ToolError (diagnoseLibrary (library));

    juce::String error;
    auto instance = format.createInstanceFromDescription (*effect, sampleRate, blockSize, error);

    if (instance == nullptr)
        throw ToolError ("cannot create " + effect->name + " from " + bundle.getFullPathName() +
                         (error.isNotEmpty() ? ": " + error : juce::String()));

    return { bundle, *effect, std::move (instance) };
}

void pumpMessages (int milliseconds)
{
    pumpMessagesUntil ([] { return false; }, milliseconds);
}

bool pumpMessagesUntil (const std::function<bool()>& done, int timeoutMilliseconds)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMilliseconds);

    while (! done())
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return done();

        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }

    return true;
}

int prepareAndSettle (juce::AudioPluginInstance& instance, double sampleRate, int blockSize)
{
    instance.prepareToPlay (sampleRate, blockSize);
    pumpMessages (latencySettleMilliseconds);
    return instance.getLatencySamples();
}

bool isHostStateBlob (const juce::MemoryBlock& data)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (data.getData(), (int) data.getSize());
    return xml != nullptr && xml->hasTagName ("VST3PluginState") && xml->getChildByName ("IComponent") != nullptr;
}
} // namespace undulor::host
