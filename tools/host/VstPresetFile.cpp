/*
 * Builds and parses VST3 preset files in memory, along with the class ID and attribute XML they
 * carry. Writing puts down the header, the chunks and then the list that locates them, and finally
 * returns to the header to fill in the list's offset. Reading follows that offset to the list and
 * from there to the chunks. The small read helpers do not check bounds, so readVstPreset has to
 * test each offset and length before it uses them.
 */
#include "host/VstPresetFile.h"
#include "host/CommandLine.h"

namespace undulor::host
{
namespace
{
// 48 bytes: tag, version, class ID and list offset. The offset field comes last, so it starts at
// headerSize - 8 = 40.
constexpr int headerSize = 4 + 4 + 32 + 8;
constexpr int listEntrySize = 4 + 8 + 8;
constexpr int maxChunks = 128; // the VST3 SDK reads no more
constexpr juce::int32 formatVersion = 1;

// Borrows both pointers: the data must outlive the chunk, as the preset and the local metaInfo do
// in writeVstPreset.
struct Chunk
{
    const char* id;
    const juce::MemoryBlock* data;
};

// The caller makes sure that offset + 8 lies within the data.
juce::int64 readInt64 (const juce::MemoryBlock& data, size_t offset)
{
    return (juce::int64) juce::ByteOrder::littleEndianInt64 (static_cast<const char*> (data.getData()) + offset);
}

juce::int32 readInt32 (const juce::MemoryBlock& data, size_t offset)
{
    return (juce::int32) juce::ByteOrder::littleEndianInt (static_cast<const char*> (data.getData()) + offset);
}

// Stops early at a zero byte; the shorter text then matches none of the four-letter IDs it is
// compared with.
juce::String readId (const juce::MemoryBlock& data, size_t offset)
{
    return juce::String (static_cast<const char*> (data.getData()) + offset, 4);
}

bool isHexDigits (const juce::String& text, int length)
{
    return text.length() == length && text.containsOnly ("0123456789abcdefABCDEF");
}
} // namespace

juce::String vst3ComponentClassId (juce::uint32 manufacturerCode, juce::uint32 pluginCode)
{
    // The wrapper declares its component's ID from four 32-bit words, the last two being the codes;
    // outside Windows the ID's bytes are the words' bytes, most significant first, and a preset
    // file writes each byte as two upper-case hex digits.
    const juce::uint32 words[] = { 0xABCDEF01u, 0x9182FAEBu, manufacturerCode, pluginCode };
    juce::String id;
    // toHexString leaves out leading zeros, so each word is padded: 0x41 becomes "00000041".
    // Otherwise the ID could have fewer than 32 digits.
    for (auto word : words)
        id << juce::String::toHexString ((juce::int64) word).paddedLeft ('0', 8).toUpperCase();
    return id;
}

juce::MemoryBlock writeVstPreset (const VstPreset& preset)
{
    // A precondition on the caller, as the header takes a fixed 32 bytes from this text.
    jassert (isHexDigits (preset.classId, 32));

    const juce::MemoryBlock metaInfo (preset.metaInfo.toRawUTF8(), preset.metaInfo.getNumBytesAsUTF8());
    // The component state is written even when empty, because readVstPreset insists on a 'Comp'
    // chunk. An empty controller state is written too if its flag is set.
    std::vector<Chunk> chunks { { "Comp", &preset.componentState } };
    if (preset.hasControllerState)
        chunks.push_back ({ "Cont", &preset.controllerState });
    if (! metaInfo.isEmpty())
        chunks.push_back ({ "Info", &metaInfo });

    juce::MemoryOutputStream out;
    out.write ("VST3", 4);
    out.writeInt (formatVersion);
    out.write (preset.classId.toUpperCase().toRawUTF8(), 32);
    out.writeInt64 (0); // the list's offset, filled in below

    // Offset and size of each chunk, noted while writing for the list that follows. A component
    // state of 100 bytes and an empty controller state give (48, 100) and (148, 0), and without
    // 'Info' the list starts at 148.
    std::vector<std::pair<juce::int64, juce::int64>> places;
    for (const auto& chunk : chunks)
    {
        places.emplace_back (out.getPosition(), (juce::int64) chunk.data->getSize());
        out.write (chunk.data->getData(), chunk.data->getSize());
    }

    const auto listOffset = out.getPosition();
    out.write ("List", 4);
    out.writeInt ((int) chunks.size());
    for (size_t i = 0; i < chunks.size(); ++i)
    {
        out.write (chunks[i].id, 4);
        out.writeInt64 (places[i].first);
        out.writeInt64 (places[i].second);
    }

    // Overwrites the eight placeholder bytes; the stream keeps its full length when the position
    // moves back.
    out.setPosition (headerSize - 8);
    out.writeInt64 (listOffset);
    out.flush();
    return out.getMemoryBlock();
}

VstPreset readVstPreset (const juce::MemoryBlock& data, const juce::String& what)
{
    const auto fail = [&what] (const juce::String& why) { return ToolError (what + " is not a VST3 preset: " + why); };
    // Signed, so that the subtractions and comparisons below cannot wrap around.
    const auto size = (juce::int64) data.getSize();

    if (size < headerSize || readId (data, 0) != "VST3")
        throw fail ("it does not start with a VST3 preset header");

    VstPreset preset;
    preset.classId = juce::String (static_cast<const char*> (data.getData()) + 8, 32);
    if (! isHexDigits (preset.classId, 32))
        throw fail ("its class ID is not 32 hex digits");
    preset.classId = preset.classId.toUpperCase();

    const auto listOffset = readInt64 (data, headerSize - 8);
    // The list needs at least 8 bytes, its tag and its count. The bounds are tested first, so
    // readId runs only on an offset inside the data.
    if (listOffset < headerSize || listOffset > size - 8 || readId (data, (size_t) listOffset) != "List")
        throw fail ("its chunk list lies outside the file (cut short or damaged)");

    const auto count = readInt32 (data, (size_t) listOffset + 4);
    // The whole list must fit: with 2 entries it takes 8 + 2 * 20 = 48 bytes from listOffset. This
    // covers the reads of each entry in the loop.
    if (count < 1 || count > maxChunks || listOffset + 8 + (juce::int64) count * listEntrySize > size)
        throw fail ("its chunk list is cut short or damaged");

    bool hasComponentState = false;
    for (int i = 0; i < count; ++i)
    {
        const auto entry = (size_t) (listOffset + 8 + i * listEntrySize);
        const auto id = readId (data, entry);
        const auto offset = readInt64 (data, entry + 4);
        const auto length = readInt64 (data, entry + 12);

        // Chunks must end where the list begins or earlier. Comparing with the difference avoids
        // the overflow that offset + length could have with huge values; an offset beyond the list
        // makes the difference negative, which fails for length 0 too.
        if (offset < headerSize || length < 0 || length > listOffset - offset)
            throw fail ("its chunk '" + id + "' lies outside the file's data");

        const juce::MemoryBlock chunk (static_cast<const char*> (data.getData()) + offset, (size_t) length);

        // The first 'Comp' and 'Cont' and the first non-empty 'Info' count; repeats and unknown
        // IDs are skipped, though their bounds are still checked.
        if (id == "Comp" && ! hasComponentState)
        {
            preset.componentState = chunk;
            hasComponentState = true;
        }
        else if (id == "Cont" && ! preset.hasControllerState)
        {
            preset.controllerState = chunk;
            preset.hasControllerState = true;
        }
        else if (id == "Info" && preset.metaInfo.isEmpty())
        {
            preset.metaInfo =
                juce::String::fromUTF8 (static_cast<const char*> (chunk.getData()), (int) chunk.getSize());
        }
    }

    // Goes by the flag and not by the size, so an empty component state is accepted.
    if (! hasComponentState)
        throw fail ("it holds no component state");

    return preset;
}

juce::String presetMetaInfo (const juce::String& presetName, const juce::String& category,
                             const juce::String& pluginName, const juce::String& pluginCategory)
{
    juce::XmlElement root ("MetaInfo");

    const auto add = [&root] (const juce::String& id, const juce::String& value, const juce::String& flags)
    {
        // The root element owns the new child. Values are passed unescaped, as XmlElement escapes
        // them when it writes the text.
        auto* attribute = root.createNewChildElement ("Attr");
        attribute->setAttribute ("id", id);
        attribute->setAttribute ("value", value);
        attribute->setAttribute ("type", "string");
        attribute->setAttribute ("flags", flags);
    };

    add ("MediaType", "VstPreset", "writeProtected");
    add ("PlugInName", pluginName, "writeProtected");
    add ("PlugInCategory", pluginCategory, "writeProtected");
    add ("Name", presetName, "writeProtected");
    add ("MusicalCategory", category, "");

    juce::XmlElement::TextFormat format;
    format.customEncoding = "utf-8";
    format.newLineChars = "\n";
    return root.toString (format);
}

juce::String presetAttribute (const juce::String& metaInfo, const juce::String& id)
{
    if (metaInfo.isEmpty())
        return {};

    // parseXML returns null for text that is not well formed, which ends in the same empty result
    // as a missing attribute. With several matches the first one is returned.
    if (const auto root = juce::parseXML (metaInfo))
        for (auto* attribute : root->getChildWithTagNameIterator ("Attr"))
            if (attribute->getStringAttribute ("id") == id)
                return attribute->getStringAttribute ("value");

    return {};
}
} // namespace undulor::host
