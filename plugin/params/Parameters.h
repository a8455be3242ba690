#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace undulor
{
/** The modes, the values of the "target" parameter and the index of every per-mode table. */
enum Mode : int
{
    volumeMode = 0,
    phaseMode = 1,
    pitchMode = 2,
    panMode = 3
};

inline constexpr int numModes = 4;

/** The nearest valid mode: any integer is safe to pass. */
constexpr int limitMode (int mode) noexcept
{
    return mode < 0 ? 0 : (mode >= numModes ? numModes - 1 : mode);
}

/** Waveform indices, the values of every "...Waveform" parameter. */
enum Waveform : int
{
    sineWave = 0,
    triangleWave = 1,
    sawUpWave = 2,
    sawDownWave = 3,
    pwmWave = 4,
    randomWave = 5
};

inline constexpr int numWaveforms = 6;

/** The waveforms whose jumps Phase mode's moving delay would turn into clicks or glides. */
constexpr bool isAbruptWaveform (int waveform) noexcept
{
    return waveform == sawUpWave || waveform == sawDownWave || waveform == pwmWave;
}

/** The waveform `mode` plays for a stored one: Phase mode offers no saws or pulse and plays "Sine"
    for a saved or automated one. */
constexpr int playedWaveform (int mode, int waveform) noexcept
{
    return mode == phaseMode && isAbruptWaveform (waveform) ? sineWave : waveform;
}

struct Division
{
    const char* name;
    double beats; // length in quarter-note beats
};

inline constexpr int numDivisions = 18;

/** The tempo divisions, in choice order (not sorted by length: "1/2 T" precedes "1/4 D"). */
inline constexpr std::array<Division, numDivisions> divisions { {
    { "8 bars", 32.0 },
    { "4 bars", 16.0 },
    { "2 bars", 8.0 },
    { "1 bar", 4.0 },
    { "1/2 D", 3.0 },
    { "1/2", 2.0 },
    { "1/2 T", 4.0 / 3.0 },
    { "1/4 D", 1.5 },
    { "1/4", 1.0 },
    { "1/4 T", 2.0 / 3.0 },
    { "1/8 D", 0.75 },
    { "1/8", 0.5 },
    { "1/8 T", 1.0 / 3.0 },
    { "1/16 D", 0.375 },
    { "1/16", 0.25 },
    { "1/16 T", 1.0 / 6.0 },
    { "1/32", 0.125 },
    { "1/64", 0.0625 },
} };

/** Choice texts and ID prefixes by mode. */
inline constexpr std::array<const char*, numModes> modeNames { { "Volume", "Phase", "Pitch", "Pan" } };
inline constexpr std::array<const char*, numModes> modePrefixes { { "volume", "phase", "pitch", "pan" } };
inline constexpr std::array<const char*, numWaveforms> waveformNames { { "Sine", "Triangle", "Saw Up", "Saw Down",
                                                                         "PWM", "Random" } };
inline constexpr std::array<const char*, 2> syncNames { { "Free", "Sync" } };

/** The index of "Sync" among syncNames: the value of a "...Sync" parameter that follows the tempo. */
inline constexpr int syncedChoice = 1;

/** Defaults that differ between the modes. */
struct ModeDefaults
{
    int sync;
    int waveform;
    float rateHz;
    int division;
    float depthPercent;
};

inline constexpr std::array<ModeDefaults, numModes> modeDefaults { {
    { 1, sineWave, 1.0f, 11, 50.0f },
    { 0, triangleWave, 0.7f, 5, 35.0f },
    { 0, randomWave, 1.0f, 8, 50.0f },
    { 0, randomWave, 0.5f, 5, 100.0f },
} };

/** The first division, from `division` on in table order, that lasts at most one second at the
    given tempo; index 17 when none does. Pitch mode uses it as the floor of its synced rate. */
int pitchSyncedDivision (int division, double bpm) noexcept;

/** The ID of a per-mode parameter: the mode's prefix followed by `suffix` ("volumeRate"); `mode` is
    limited to a valid one. */
juce::String paramId (int mode, const char* suffix);

/** The 26 parameters: per mode sync, waveform, rate, division, width and depth, then "target" and
    "output". */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

/** Value-to-text and text-to-value functions of the parameters, exposed for tests and tools. */
juce::String rateToText (float hz);
juce::String percentToText (float percent);
juce::String decibelsToText (float dB);

/** The number a text starts with, as a host's typed value: "2.5 Hz" is 2.5, a text without a number is 0, and
    so is "nan". Infinities are kept for the parameter's range to limit. Any text is safe to pass. */
float leadingNumber (const juce::String& text);

/** The text with the exponent of its leading number cut to five significant digits ("1e123456789" becomes
    "1e99999", still infinite when read), so that JUCE's number reading, whose exponent would overflow,
    can take it. Any other text comes back unchanged. */
juce::String limitNumberText (const juce::String& text);

/** Linear gain of the output parameter's decibel value. */
float decibelsToGain (float dB) noexcept;
} // namespace undulor
