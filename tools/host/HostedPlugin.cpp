/*
 * Opens a VST3 or LV2 plug-in through JUCE's hosting and hands it out as a HostedPlugin, and helps
 * callers settle, save and check it. loadBundle chooses the format by the folder's extension; each
 * loader scans for types, takes the first that is not an instrument and ends in createInstance,
 * and a load that fails throws a ToolError. LV2 instances exchange parameter changes and latency
 * with the host only while running, so prepareAndSettle and exchangeParameterChanges run them on
 * empty buffers. The state helpers at the end turn saved LV2 text into a self-contained document
 * and tell whether a blob is in the instance's own format.
 */
#include "host/HostedPlugin.h"
#include "host/CommandLine.h"

#include <sord/sord.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <string>

#if JUCE_WINDOWS
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <dlfcn.h>
#include <sys/utsname.h>
#endif

namespace juce
{
// JUCE's message dispatcher (a modal dispatch loop is compiled out of this build).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace undulor::host
{
namespace
{
// The library inside a bundle, where JUCE's VST3 hosting looks for it: on Linux
// Contents/<machine>-linux/<bundle name>.so, on Windows Contents/x86_64-win/<bundle name>.vst3.
juce::File libraryInBundle (const juce::File& bundle)
{
#if JUCE_WINDOWS
    return bundle.getChildFile ("Contents").getChildFile ("x86_64-win").getChildFile (bundle.getFileName());
#else
    utsname names {};
    // The machine is asked at run time and x86_64 stands in when uname fails, so Undulor.vst3 on
    // such a machine gives Contents/x86_64-linux/Undulor.so.
    const juce::String machine = uname (&names) == 0 ? names.machine : "x86_64";

    return bundle.getChildFile ("Contents")
        .getChildFile (machine + "-linux")
        .getChildFile (bundle.getFileNameWithoutExtension() + ".so");
#endif
}

// Why the bundle's library cannot serve as a VST3 plug-in, asked of the dynamic loader directly
// (JUCE's hosting only reports that loading failed).
juce::String diagnoseLibrary (const juce::File& library)
{
#if JUCE_WINDOWS
    HMODULE module = LoadLibraryW (library.getFullPathName().toWideCharPointer());

    // Only the loader can tell a missing dependency or a wrong architecture from a library that
    // loads, so the attempt itself is the test.
    if (module == nullptr)
        return "cannot load " + library.getFullPathName() + ": error " + juce::String ((int) GetLastError());

    // The answer is kept as a bool because the address is meaningless once the module is freed.
    const bool hasFactory = GetProcAddress (module, "GetPluginFactory") != nullptr;
    FreeLibrary (module);
#else
    void* handle = dlopen (library.getFullPathName().toRawUTF8(), RTLD_LAZY | RTLD_LOCAL);

    if (handle == nullptr)
    {
        const char* reason = dlerror();
        // The loader's text usually begins with the path, which the message already has, so only
        // the part after the last ": " is kept: "x.so: cannot open shared object file: No such
        // file or directory" becomes "No such file or directory".
        return "cannot load " + library.getFullPathName() + ": " +
               (reason != nullptr ? juce::String (reason).fromLastOccurrenceOf (": ", false, false)
                                  : juce::String ("unknown reason"));
    }

    const bool hasFactory = dlsym (handle, "GetPluginFactory") != nullptr;
    dlclose (handle);
#endif

    // Reached only after a scan found no effect, so a library that does have the factory must have
    // offered nothing but instruments or nothing at all.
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

namespace
{
// The result points into `types` and is valid only as long as that array lives; null means the
// array is empty or holds instruments only.
const juce::PluginDescription* firstEffect (const juce::OwnedArray<juce::PluginDescription>& types)
{
    for (const auto* type : types)
        if (! type->isInstrument)
            return type;

    return nullptr;
}

// The last step of each loader. `where` only serves the error text. The description is copied into
// the result, so the array it came from may go afterwards, and the format moves in beside the
// instance because it has to outlive it. The bundle and URI stay empty here; the loader fills in
// those that apply.
HostedPlugin createInstance (std::shared_ptr<juce::AudioPluginFormat> format, const juce::PluginDescription& effect,
                             const juce::String& where, double sampleRate, int blockSize)
{
    juce::String error;
    auto instance = format->createInstanceFromDescription (effect, sampleRate, blockSize, error);

    if (instance == nullptr)
        throw ToolError ("cannot create " + effect.name + " from " + where +
                         (error.isNotEmpty() ? ": " + error : juce::String()));

    return { std::move (format), {}, {}, effect, std::move (instance) };
}

HostedPlugin loadVst3Bundle (const juce::File& bundle, double sampleRate, int blockSize)
{
    const auto library = libraryInBundle (bundle);

    // Checked before the scan, which would report a missing library merely as no types found. The
    // path is shown relative to the bundle with forward slashes, so the message has the same form
    // on Windows.
    if (! library.existsAsFile())
        throw ToolError (bundle.getFullPathName() + " has no " +
                         library.getRelativePathFrom (bundle).replaceCharacter ('\\', '/'));

    auto format = std::make_shared<juce::VST3PluginFormat>();
    juce::OwnedArray<juce::PluginDescription> types;
    // JUCE's VST3 hosting on Windows opens the module file itself, on Linux the bundle.
#if JUCE_WINDOWS
    format->findAllTypesForFile (types, library.getFullPathName());
#else
    format->findAllTypesForFile (types, bundle.getFullPathName());
#endif

    const auto* effect = firstEffect (types);

    // Loading the library a second time by hand costs nothing on the normal path and yields a
    // reason the scan does not give.
    if (effect == nullptr)
        throw ToolError (diagnoseLibrary (library));

    auto plugin = createInstance (std::move (format), *effect, bundle.getFullPathName(), sampleRate, blockSize);
    plugin.bundle = bundle;
    return plugin;
}

// A null value removes the variable; on Windows an empty value does that, as _putenv_s deletes a
// variable set to "".
void setEnvironment (const char* name, const char* value)
{
#if JUCE_WINDOWS
    _putenv_s (name, value != nullptr ? value : "");
#else
    if (value != nullptr)
        setenv (name, value, 1);
    else
        unsetenv (name);
#endif
}

// Points HOME elsewhere for as long as it lives.
class ScopedHome
{
public:
    explicit ScopedHome (const juce::File& home)
    {
        // The value is copied because the pointer getenv returns may not survive the setenv that
        // follows. An unset HOME leaves the optional empty, which keeps it apart from a HOME set
        // to "" and lets the destructor unset it again.
        if (const char* current = std::getenv ("HOME"))
            previous = current;

        setEnvironment ("HOME", home.getFullPathName().toRawUTF8());
    }

    ~ScopedHome()
    {
        setEnvironment ("HOME", previous.has_value() ? previous->c_str() : nullptr);
    }

    // A copy would put HOME back a second time, at a moment nobody chose, so copying is ruled out.
    ScopedHome (const ScopedHome&) = delete;
    ScopedHome& operator= (const ScopedHome&) = delete;

private:
    std::optional<std::string> previous;
};

// JUCE's LV2 hosting knows the plug-ins on its search path by URI, and of two bundles with the same URI
// keeps the one found first. To load exactly the bundle asked for (a build's, with an installed copy
// in ~/.lv2), the search path is the bundle's own folder, as LV2_PATH=<folder> makes it for an LV2
// host: while the format is made (and searches its default places), ~ is an empty folder.
std::shared_ptr<juce::LV2PluginFormat> lv2FormatSearching (const juce::File& folder)
{
    // A name not yet taken in the temp folder, so that the deletion below can only hit the folder
    // made here.
    const auto emptyHome = juce::File::getSpecialLocation (juce::File::tempDirectory)
                               .getNonexistentChildFile ("undulor-host-home", "", false);
    emptyHome.createDirectory();

    // The format is declared outside the block so that HOME is back in place as soon as the
    // constructor has searched, before the empty folder is deleted and the real search starts.
    std::shared_ptr<juce::LV2PluginFormat> format;
    {
        const ScopedHome home (emptyHome);
        format = std::make_shared<juce::LV2PluginFormat>();
    }

    emptyHome.deleteRecursively();
    // Neither recursive nor open to plug-ins needing asynchronous creation. What counts is that
    // the format now knows the bundles in this folder; the returned list is not needed.
    format->searchPathsForPlugins (juce::FileSearchPath (folder.getFullPathName()), false, false);
    return format;
}

HostedPlugin loadLv2Bundle (const juce::File& bundle, double sampleRate, int blockSize)
{
    const auto manifest = bundle.getChildFile ("manifest.ttl");

    if (! manifest.existsAsFile())
        throw ToolError (bundle.getFullPathName() + " has no manifest.ttl");

    // The manifest is read first because JUCE's LV2 format is asked for a plug-in by URI, not by
    // path.
    const auto uri = lv2UriInBundle (bundle);

    if (uri.isEmpty())
        throw ToolError (manifest.getFullPathName() + " declares no LV2 plug-in");

    // The parent is searched, since an LV2 search path lists folders that contain bundles, not the
    // bundles themselves.
    auto format = lv2FormatSearching (bundle.getParentDirectory());
    juce::OwnedArray<juce::PluginDescription> types;
    format->findAllTypesForFile (types, uri);

    const auto* effect = firstEffect (types);

    if (effect == nullptr)
        throw ToolError (bundle.getFullPathName() + " does not describe <" + uri + "> so that an LV2 host can load it");

    auto plugin = createInstance (std::move (format), *effect, bundle.getFullPathName(), sampleRate, blockSize);
    plugin.bundle = bundle;
    plugin.uri = uri;
    return plugin;
}
} // namespace

HostedPlugin loadBundle (const juce::File& bundle, double sampleRate, int blockSize)
{
    const bool isLv2 = bundle.hasFileExtension (".lv2");
    const juce::String kind = isLv2 ? "LV2" : "VST3";

    // The checks run from general to specific: existence, then folder and extension. A missing
    // path with neither extension is reported as a missing VST3 bundle.
    if (! bundle.exists())
        throw ToolError ("no " + kind + " bundle at " + bundle.getFullPathName());

    if (! bundle.isDirectory() || ! (isLv2 || bundle.hasFileExtension (".vst3")))
        throw ToolError (bundle.getFullPathName() +
                         " is not a plug-in bundle (a folder whose name ends in .vst3 or .lv2)");

    return isLv2 ? loadLv2Bundle (bundle, sampleRate, blockSize) : loadVst3Bundle (bundle, sampleRate, blockSize);
}

HostedPlugin loadLv2Uri (const juce::String& uri, double sampleRate, int blockSize)
{
    // A format made with the real HOME has already searched the default places, so the URI can be
    // looked up at once; `bundle` stays empty, which describeLocation relies on.
    auto format = std::make_shared<juce::LV2PluginFormat>();
    juce::OwnedArray<juce::PluginDescription> types;
    format->findAllTypesForFile (types, uri);

    const auto* effect = firstEffect (types);

    if (effect == nullptr)
        throw ToolError ("no LV2 plug-in <" + uri + "> in " + format->getDefaultLocationsToSearch().toString());

    auto plugin = createInstance (std::move (format), *effect, "<" + uri + ">", sampleRate, blockSize);
    plugin.uri = uri;
    return plugin;
}

juce::String describeLocation (const HostedPlugin& plugin)
{
    // An LV2 bundle loaded by path has both a bundle and a URI; the path wins, as it says which
    // copy was loaded.
    return plugin.bundle != juce::File() ? plugin.bundle.getFullPathName() : "<" + plugin.uri + ">";
}

// Only these three schemes count, in either case of letters; other text, "file:" included, is
// taken as a path.
bool isPluginUri (const juce::String& text)
{
    return text.startsWithIgnoreCase ("http://") || text.startsWithIgnoreCase ("https://") ||
           text.startsWithIgnoreCase ("urn:");
}

juce::String lv2UriInBundle (const juce::File& bundle)
{
    // The manifest names each plug-in as "<uri>" followed by "a lv2:Plugin" (JUCE's LV2 helper writes
    // it so), or by the full class URI.
    const auto text = bundle.getChildFile ("manifest.ttl").loadFileAsString();

    // A text search, not a Turtle parser: each "<...>" is tried in turn and the first one followed
    // by the class wins. For "<urn:x:amp>" and "a lv2:Plugin" on the next line, start is 0 and end
    // is 10, which gives "urn:x:amp"; the IRI of an @prefix line is followed by " ." and is passed
    // over.
    for (int start = text.indexOfChar ('<'); start >= 0; start = text.indexOfChar (start + 1, '<'))
    {
        const int end = text.indexOfChar (start, '>');

        if (end < 0)
            break;

        const auto following = text.substring (end + 1).trimStart();

        if (following.startsWith ("a lv2:Plugin") || following.startsWith ("a <http://lv2plug.in/ns/lv2core#Plugin>"))
            return text.substring (start + 1, end);
    }

    return {};
}

void pumpMessages (int milliseconds)
{
    pumpMessagesUntil ([] { return false; }, milliseconds);
}

// `done` is asked before anything is dispatched, so a condition already met returns true at once,
// even with a timeout of 0. A negative timeout counts as 0.
bool pumpMessagesUntil (const std::function<bool()>& done, int timeoutMilliseconds)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMilliseconds);

    while (! done())
    {
        // One last question at the deadline, as the message dispatched just before may have met
        // the condition.
        if (juce::Time::getMillisecondCounter() >= deadline)
            return done();

        // With nothing pending the call returns immediately, so the short sleep keeps the wait
        // from spinning on a whole core.
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }

    return true;
}

namespace
{
bool isLv2 (const juce::AudioPluginInstance& instance)
{
    return instance.getPluginDescription().pluginFormatName == juce::LV2PluginFormat::getFormatName();
}

// The instance must be prepared. The one buffer serves as input and output, so it gets the larger
// channel count, at least 1: 2 in and 1 out make 2 channels.
void runWithNoSamples (juce::AudioPluginInstance& instance)
{
    juce::AudioBuffer<float> noSamples (
        juce::jmax (1, instance.getTotalNumInputChannels(), instance.getTotalNumOutputChannels()), 0);
    juce::MidiBuffer midi;
    instance.processBlock (noSamples, midi);
}
} // namespace

// Leaves the instance prepared, so a caller that does not go on to process must release it. The
// wait is a fixed 250 ms, not an early return on the first report, so a second report within that
// time is seen too.
int prepareAndSettle (juce::AudioPluginInstance& instance, double sampleRate, int blockSize)
{
    instance.prepareToPlay (sampleRate, blockSize);

    // An LV2 plug-in takes the settings made before in its first run, and reports its latency on its
    // latency port, which it writes when it runs: runs of no samples bring both without moving the
    // plug-in's audio on.
    if (isLv2 (instance))
        runWithNoSamples (instance);

    pumpMessages (latencySettleMilliseconds);

    // Runs again because the messages just handled may have changed something that shows on the
    // latency port only in a run.
    if (isLv2 (instance))
        runWithNoSamples (instance);

    return instance.getLatencySamples();
}

void exchangeParameterChanges (juce::AudioPluginInstance& instance, bool prepared)
{
    if (! isLv2 (instance))
        return;

    // The rate and block size only make the empty run legal; no audio passes. An instance that is
    // already prepared keeps its own settings and stays prepared.
    if (! prepared)
        instance.prepareToPlay (48000.0, 512);

    runWithNoSamples (instance);

    if (! prepared)
        instance.releaseResources();
}

namespace
{
// Whether Turtle text names a preset (an LV2 state), read as lilv reads a state: JUCE 7.0.5's LV2
// hosting hands the text to lilv, whose lilv_state_new_from_string crashes on a document without one.
bool namesAnLv2State (const juce::MemoryBlock& data)
{
    // Empty data is refused first, before its pointer is used. A zero byte would end the text
    // early for the parser, which would then judge less than the file holds.
    if (data.isEmpty() || std::memchr (data.getData(), 0, data.getSize()) != nullptr ||
        ! juce::CharPointer_UTF8::isValidString (static_cast<const char*> (data.getData()), (int) data.getSize()))
        return false;

    // The copy adds the terminating zero that the reader needs and MemoryBlock does not have.
    const std::string text (static_cast<const char*> (data.getData()), data.getSize());
    const auto* bytes = reinterpret_cast<const uint8_t*> (text.c_str());
    const auto uri = [] (const char* s) { return reinterpret_cast<const uint8_t*> (s); };

    SordWorld* world = sord_world_new();
    SerdNode base = SERD_NODE_NULL;
    SerdEnv* env = serd_env_new (&base);
    // Declared up front, so that "pset:Preset" is understood in text that lacks the @prefix line.
    serd_env_set_prefix_from_strings (env, uri ("pset"), uri ("http://lv2plug.in/ns/ext/presets#"));
    SordModel* model = sord_new (world, SORD_SPO | SORD_OPS, false);
    SerdReader* reader = sord_new_reader (model, env, SERD_TURTLE, nullptr);
    // Parse errors are swallowed: the text may be any file a user names, and only whether a preset
    // turned up in what could be read matters.
    serd_reader_set_error_sink (
        reader, [] (void*, const SerdError*) { return SERD_SUCCESS; }, nullptr);
    serd_reader_read_string (reader, bytes);

    SordNode* type = sord_new_uri (world, uri ("http://www.w3.org/1999/02/22-rdf-syntax-ns#type"));
    SordNode* preset = sord_new_uri (world, uri ("http://lv2plug.in/ns/ext/presets#Preset"));
    // The null subject is a wildcard: this asks for anything whose rdf:type, written "a" in
    // Turtle, is pset:Preset. The node returned is a new reference and is freed below with the
    // others, the world last because the nodes and the model belong to it.
    SordNode* subject = sord_get (model, nullptr, type, preset, nullptr);
    const bool found = subject != nullptr;

    sord_node_free (world, subject);
    sord_node_free (world, preset);
    sord_node_free (world, type);
    serd_reader_free (reader);
    sord_free (model);
    serd_env_free (env);
    sord_world_free (world);
    return found;
}
} // namespace

// Scans the text once, byte by byte, noting prefixes used and declared, then puts the missing
// @prefix lines in front. Prefixes outside the table are left as they are, and text that lacks
// nothing comes back unchanged, so a second pass adds nothing.
juce::String withDeclaredPrefixes (const juce::String& turtle)
{
    static const std::pair<const char*, const char*> known[] = {
        { "atom", "http://lv2plug.in/ns/ext/atom#" },        { "lv2", "http://lv2plug.in/ns/lv2core#" },
        { "pset", "http://lv2plug.in/ns/ext/presets#" },     { "rdf", "http://www.w3.org/1999/02/22-rdf-syntax-ns#" },
        { "rdfs", "http://www.w3.org/2000/01/rdf-schema#" }, { "state", "http://lv2plug.in/ns/ext/state#" },
        { "xsd", "http://www.w3.org/2001/XMLSchema#" },
    };

    // The names written before a ':' outside IRIs (<...>), strings ("...") and comments, and the
    // prefixes the text declares.
    std::set<juce::String> used, declared;
    const auto text = turtle.toStdString();

    for (size_t i = 0; i < text.size();)
    {
        const char c = text[i];

        // IRIs and strings are skipped whole, so the "http:" in an IRI is not taken for a prefix
        // and its '#' does not start a comment. A backslash also skips the next character, which
        // keeps an escaped quote from ending the string.
        if (c == '<' || c == '"')
        {
            const char close = c == '<' ? '>' : '"';
            for (++i; i < text.size() && text[i] != close; ++i)
                if (text[i] == '\\')
                    ++i;
            ++i;
        }
        else if (c == '#')
        {
            while (i < text.size() && text[i] != '\n')
                ++i;
        }
        else if (text.compare (i, 7, "@prefix") == 0)
        {
            // Takes the name between "@prefix" and ':', so "@prefix lv2: <...>" declares "lv2"
            // without counting it as used; the IRI after it goes through the branch above.
            i += 7;
            while (i < text.size() && std::isspace ((unsigned char) text[i]))
                ++i;
            const auto end = text.find (':', i);
            if (end == std::string::npos)
                break;
            declared.insert (juce::String (text.substr (i, end - i)).trim());
            i = end + 1;
        }
        else if (std::isalpha ((unsigned char) c) && (i == 0 || ! std::isalnum ((unsigned char) text[i - 1])))
        {
            auto end = i;
            while (end < text.size() && (std::isalnum ((unsigned char) text[end]) || text[end] == '_'))
                ++end;
            // In "lv2:name" the scan stops at the ':' and notes "lv2"; "name" is scanned next and,
            // with no ':' behind it, is not noted.
            if (end < text.size() && text[end] == ':')
                used.insert (text.substr (i, end - i));
            i = end;
        }
        else
        {
            ++i;
        }
    }

    juce::String prefixes;
    for (const auto& [prefix, uri] : known)
        if (used.count (prefix) != 0 && declared.count (prefix) == 0)
            prefixes << "@prefix " << prefix << ": <" << uri << "> .\n";

    return prefixes.isEmpty() ? turtle : prefixes + "\n" + turtle;
}

juce::MemoryBlock savedStateOf (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock data;
    instance.getStateInformation (data);

    if (! isLv2 (instance))
        return data;

    const auto text = withDeclaredPrefixes (data.toString());
    // The byte count leaves out the terminating zero; with it, namesAnLv2State would refuse the
    // saved file.
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

bool isHostStateBlob (const juce::MemoryBlock& data, const juce::AudioPluginInstance& instance)
{
    if (isLv2 (instance))
        return namesAnLv2State (data);

    // Gives null for data without JUCE's binary XML header, so any other file fails here. The
    // component's data is required, the controller's is not.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (data.getData(), (int) data.getSize());
    return xml != nullptr && xml->hasTagName ("VST3PluginState") && xml->getChildByName ("IComponent") != nullptr;
}
} // namespace undulor::host
