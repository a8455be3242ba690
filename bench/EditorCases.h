#pragma once

// The cases both editor benchmarks play (in-process and hosted): the scales, the windows per mode
// and scale, and how a window is named in their tables.

#include "BenchInput.h"
#include "plugin/scope/ScopeWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace undulor::bench
{
inline constexpr double sampleRate = 48000.0;
inline constexpr int blockSize = 512;
inline constexpr int designWidth = 680;
inline constexpr int designHeight = 460;
inline constexpr float scales[] { 0.75f, 1.0f, 2.0f };

inline std::string windowName (float ms)
{
    char text[32];
    if (ms >= 1000.0f)
        std::snprintf (text, sizeof (text), "%g s", (double) ms / 1000.0);
    else
        std::snprintf (text, sizeof (text), "%g ms", (double) ms);
    return text;
}

/** The windows of a mode at a scale: 20 ms, the longest polyline window (two samples per physical
    pixel column of the plot), 2 s, and 10 s where the mode allows it. */
inline std::vector<float> windowsFor (int mode, float scale)
{
    // The scope's plot width in units, with the side track in Volume and Pitch.
    const float plotWidth = (mode == phaseMode || mode == panMode) ? 640.0f : 602.0f;
    const int columns = std::max ((int) std::floor (plotWidth * std::max (scale, 1.0f)), 2);
    const auto longestPolyline = (float) (2.0 * columns / sampleRate * 1000.0);

    std::vector<float> windows { 20.0f, longestPolyline, 2000.0f };
    if (maxScopeMs[(size_t) mode] > 2000.0f)
        windows.push_back (10000.0f);
    return windows;
}

/** The windows asked for: all of them, or only the one nearest `onlyWindowMs` when that is set. */
inline std::vector<float> windowsToPlay (int mode, float scale, float onlyWindowMs)
{
    auto windows = windowsFor (mode, scale);
    if (onlyWindowMs > 0.0f)
    {
        const auto distance = [&] (float ms) { return std::abs (std::log (ms / onlyWindowMs)); };
        windows = { *std::min_element (windows.begin(), windows.end(),
                                       [&] (float a, float b) { return distance (a) < distance (b); }) };
    }
    return windows;
}

/** The mode named (any letter case), or -1. */
inline int modeNamed (const char* name)
{
    for (int mode = 0; mode < numModes; ++mode)
        if (juce::String (name).equalsIgnoreCase (modeNames[(size_t) mode]))
            return mode;
    return -1;
}

/** The options both editor benchmarks take: --seconds S, --warmup S, --mode NAME, --scale S,
    --window MS, --input LIST and --idle. */
struct CaseOptions
{
    double seconds = 2.0;
    double warmup = 0.6;
    int onlyMode = -1;
    float onlyScale = 0.0f;
    float onlyWindow = 0.0f;
    bool idleOnly = false;
    bool valid = true;
    std::vector<Input> inputs { Input::demo, Input::noise };
};

/** Reads a command line into `Options` (a CaseOptions with a program's own options besides):
    `takeOwn (options, name, value)` is given every option with a value that is not one of these. */
template <typename Options, typename TakeOwn>
Options parseOptions (int argc, char** argv, TakeOwn&& takeOwn)
{
    Options options;
    for (int i = 1; i < argc; ++i)
    {
        const std::string name = argv[i];

        if (name == "--idle")
        {
            options.idleOnly = true;
            continue;
        }

        if (i + 1 >= argc)
            break;

        const juce::String value (argv[++i]);

        if (name == "--seconds")
            options.seconds = std::max (0.2, value.getDoubleValue());
        else if (name == "--warmup")
            options.warmup = std::max (0.0, value.getDoubleValue());
        else if (name == "--scale")
            options.onlyScale = value.getFloatValue();
        else if (name == "--window")
            options.onlyWindow = value.getFloatValue();
        else if (name == "--mode")
            options.onlyMode = modeNamed (value.toRawUTF8());
        else if (name == "--input")
        {
            if (! parseInputs (value, options.inputs))
            {
                std::fprintf (stderr, "unknown input in %s (demo, noise, sine)\n", value.toRawUTF8());
                options.valid = false;
            }
        }
        else
            takeOwn (options, name, value);
    }
    return options;
}
} // namespace undulor::bench
