#pragma once

#include "host/HostedPlugin.h"

namespace undulor::host
{
/** What a host sees of the plug-in: identity, buses and the layouts it takes, the latency it reports
    once prepared at `sampleRate` (with whatever settings it holds), and the parameters as a table. */
juce::String describePlugin (HostedPlugin& plugin, double sampleRate, int blockSize);

/** The parameter table: index, VST3 ID, string ID, name, default and range, and with
    `withValues` the value each parameter holds now. */
juce::String describeParameters (juce::AudioPluginInstance& instance, bool withValues);
} // namespace undulor::host
