#pragma once

#include "host/CommandLine.h"

namespace undulor::host
{
/** `undulor-host presets`: lists the presets, shows one loaded into the plug-in, or saves the
    plug-in's state as a preset file the way a host does. */
int runPresets (Arguments& args);

/** The preset named by a command's `--preset NAME|FILE` (looked up with `--presets FOLDER` first);
    none when the option is absent. */
juce::File takePreset (Arguments& args);
} // namespace undulor::host
