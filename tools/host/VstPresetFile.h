#pragma once

#include <juce_core/juce_core.h>

namespace undulor::host
{
/** The contents of a VST3 preset file (.vstpreset): the class ID of the audio component it belongs
    to and its chunks. The file is a 48-byte header ('VST3', version 1, the class ID as 32 ASCII hex
    digits, the offset of the chunk list), the chunks' data, then the chunk list ('List', a count,
    and per chunk its ID, offset and size); all numbers little-endian. */
struct VstPreset
{
    juce::String classId;              // 32 upper-case hex digits
    juce::MemoryBlock componentState;  // 'Comp': what the component's getState writes
    bool hasControllerState = false;   // 'Cont' present (the VST3 SDK writes it, empty, for JUCE's
    juce::MemoryBlock controllerState; //  controller, which keeps no state of its own)
    juce::String metaInfo;             // 'Info': the XML of the preset's attributes; empty when absent
};

/** The class ID of the audio component that JUCE's VST3 wrapper registers for a plug-in with these
    four-character manufacturer and plug-in codes, as a preset file writes it. */
juce::String vst3ComponentClassId (juce::uint32 manufacturerCode, juce::uint32 pluginCode);

/** The preset file's bytes: header, 'Comp', 'Cont' (when present), 'Info' (when not empty), list. */
juce::MemoryBlock writeVstPreset (const VstPreset& preset);

/** Reads a preset file. Fails with a ToolError naming the fault (too short, no 'VST3' header, a class
    ID that is not 32 hex digits, a chunk list or a chunk outside the file, no component state),
    `what` naming the file in the message. */
VstPreset readVstPreset (const juce::MemoryBlock& data, const juce::String& what);

/** The 'Info' XML of a preset: its name, its category and the plug-in it belongs to. */
juce::String presetMetaInfo (const juce::String& presetName, const juce::String& category,
                             const juce::String& pluginName, const juce::String& pluginCategory);

/** The value of one attribute ("Name", "MusicalCategory", "PlugInName") of a preset's 'Info' XML;
    empty when the XML or the attribute is absent. */
juce::String presetAttribute (const juce::String& metaInfo, const juce::String& id);
} // namespace undulor::host
