#pragma once

// Component states crafted against the VST3 wrapper's reading of a state: JUCE's wrapper appends a
// private-data section to the plug-in's own state,
//     [plug-in state][int64 0][private data][int64 size of the private data]["JUCEPrivateData"]
// where the private data is a binary juce::ValueTree whose root holds the host's bypass flag. The
// cases break the size and the tree in every way that once crashed the host. Shared by the host tests
// (through the built bundle), their child-process runner and the fuzz corpus's seed writer.

#include <juce_data_structures/juce_data_structures.h>

#include <cstring>
#include <limits>
#include <vector>

namespace undulor::crafted
{
inline constexpr const char* sectionId = "JUCEPrivateData";
inline constexpr size_t sectionIdSize = 15;

/** The private data as the wrapper writes it: a tree whose root holds the bypass flag. */
inline juce::MemoryBlock privateData (bool bypassed)
{
    juce::ValueTree tree (sectionId);
    tree.setProperty ("Bypass", juce::var (bypassed), nullptr);
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

/** `pluginState` with a section appended that holds `data` and says its size is `sizeField`. */
inline juce::MemoryBlock withSection (const juce::MemoryBlock& pluginState, const juce::MemoryBlock& data,
                                      juce::uint64 sizeField)
{
    juce::MemoryOutputStream out;
    out.write (pluginState.getData(), pluginState.getSize());
    out.writeInt64 (0);
    out.write (data.getData(), data.getSize());
    out.writeInt64 ((juce::int64) sizeField);
    out.write (sectionId, sectionIdSize);
    return out.getMemoryBlock();
}

inline juce::MemoryBlock withSection (const juce::MemoryBlock& pluginState, const juce::MemoryBlock& data)
{
    return withSection (pluginState, data, data.getSize());
}

/** The plug-in's own part of a component state the wrapper wrote (the section taken off). */
inline juce::MemoryBlock withoutSection (const juce::MemoryBlock& componentState)
{
    const auto size = componentState.getSize();
    if (size < 16 + sectionIdSize ||
        std::memcmp (static_cast<const char*> (componentState.getData()) + size - sectionIdSize, sectionId,
                     sectionIdSize) != 0)
        return componentState;

    juce::uint64 dataSize = 0;
    std::memcpy (&dataSize, static_cast<const char*> (componentState.getData()) + size - sectionIdSize - 8, 8);
    dataSize = juce::ByteOrder::swapIfBigEndian (dataSize);
    if (dataSize > size - 16 - sectionIdSize)
        return componentState;

    juce::MemoryBlock own;
    own.append (componentState.getData(), size - 16 - sectionIdSize - (size_t) dataSize);
    return own;
}

/** A tree `depth` levels deep: each level one child (and the root the bypass flag, on). */
inline juce::MemoryBlock nestedTree (int depth)
{
    juce::MemoryOutputStream out;
    out.writeString (sectionId);
    out.writeCompressedInt (1);
    out.writeString ("Bypass");
    juce::var (true).writeToStream (out);
    out.writeCompressedInt (1);

    for (int level = 1; level < depth; ++level)
    {
        out.writeString ("T");
        out.writeCompressedInt (0);                         // no properties
        out.writeCompressedInt (level + 1 < depth ? 1 : 0); // one child, but the deepest
    }

    return out.getMemoryBlock();
}

/** A root whose "Bypass" value is an array nested `depth` levels deep. */
inline juce::MemoryBlock nestedArrayValue (int depth)
{
    juce::MemoryOutputStream out;
    out.writeString (sectionId);
    out.writeCompressedInt (1);
    out.writeString ("Bypass");

    for (int level = 0; level < depth; ++level)
    {
        out.writeCompressedInt (1); // a size (var's reader does not check an array's)
        out.writeByte (7);          // the array marker of var::writeToStream
        out.writeCompressedInt (1); // one element
    }

    juce::var (true).writeToStream (out);
    out.writeCompressedInt (0);
    return out.getMemoryBlock();
}

/** A root with the bypass flag that claims `numChildren` children and holds none. */
inline juce::MemoryBlock treeClaimingChildren (int numChildren)
{
    auto data = privateData (true);
    data.setSize (data.getSize() - 1); // the count of children, 0
    juce::MemoryOutputStream out (data, true);
    out.writeCompressedInt (numChildren);
    out.flush();
    return data;
}

/** A root that claims `numProperties` properties and holds one. */
inline juce::MemoryBlock treeClaimingProperties (int numProperties)
{
    juce::MemoryOutputStream out;
    out.writeString (sectionId);
    out.writeCompressedInt (numProperties);
    out.writeString ("Bypass");
    juce::var (true).writeToStream (out);
    return out.getMemoryBlock();
}

struct Case
{
    const char* name;
    juce::MemoryBlock data;
    bool pluginStateInside; // whether the plug-in's own state is in there for its reader to apply
    bool bypassed;          // the host's bypass flag afterwards (off before)
};

/** The table of crafted states, around `pluginState` (a state of the plug-in's own, no section); the
    nested ones `depth` levels deep (300,000: a 1.5 MB state). */
inline std::vector<Case> cases (const juce::MemoryBlock& pluginState, int depth = 300000)
{
    const auto bypass = privateData (true);
    const auto wellFormed = withSection (pluginState, bypass);
    const auto fits = (juce::uint64) (wellFormed.getSize() - 16 - sectionIdSize); // the largest size that fits

    juce::MemoryBlock truncated (bypass.getData(), bypass.getSize() / 2);
    juce::MemoryBlock fourBytes ("VC2!", 4);

    return {
        { "section-size-larger-than-the-data", withSection (pluginState, bypass, wellFormed.getSize() + 1000), true,
          false },
        { "section-size-one-past-what-fits", withSection (pluginState, bypass, fits + 1), true, false },
        { "section-size-2-pow-63-minus-1", withSection (pluginState, bypass, 0x7fffffffffffffffull), true, false },
        { "section-size-2-pow-63", withSection (pluginState, bypass, 0x8000000000000000ull), true, false },
        { "section-size-2-pow-64-minus-1", withSection (pluginState, bypass, ~0ull), true, false },
        { "section-size-the-whole-data", withSection (pluginState, bypass, (juce::uint64) wellFormed.getSize()), true,
          false },
        { "section-size-all-but-the-identifier", withSection ({}, {}, 8), false, false },
        { "exactly-the-section-trailer",
          [&]
          {
              juce::MemoryOutputStream out;
              out.writeInt64 (0);
              out.write (sectionId, sectionIdSize);
              return out.getMemoryBlock();
          }(),
          false, false },
        { "section-trailer-over-a-4-byte-blob",
          [&]
          {
              juce::MemoryOutputStream out;
              out.write (fourBytes.getData(), 4);
              out.writeInt64 (0);
              out.write (sectionId, sectionIdSize);
              return out.getMemoryBlock();
          }(),
          false, false },
        { "private-data-nested-deeply", withSection (pluginState, nestedTree (depth)), true, true },
        { "private-value-arrays-nested-deeply", withSection (pluginState, nestedArrayValue (depth)), true, false },
        { "private-data-claiming-2-pow-31-minus-1-children",
          withSection (pluginState, treeClaimingChildren (std::numeric_limits<int>::max())), true, true },
        { "private-data-claiming-2-pow-31-minus-1-properties",
          withSection (pluginState, treeClaimingProperties (std::numeric_limits<int>::max())), true, true },
        { "private-data-truncated", withSection (pluginState, truncated), true, false },
    };
}
} // namespace undulor::crafted
