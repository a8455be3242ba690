#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace undulor::host
{
/** A host's transport for offline rendering: a tempo in 4/4 and a song position that advances by
    each processed block while playing and stands still while stopped. */
class SimulatedTransport : public juce::AudioPlayHead
{
public:
    struct Settings
    {
        double bpm = 120.0;
        bool playing = true;
        double startBeat = 0.0; // song position at the first sample, in quarter notes
    };

    SimulatedTransport (Settings settings, double sampleRate);

    juce::Optional<PositionInfo> getPosition() const override;

    /** Moves the song position past a block of `numSamples` samples (when playing). */
    void advance (int numSamples);

    const Settings& getSettings() const noexcept
    {
        return settings;
    }

private:
    Settings settings;
    double sampleRate;
    juce::int64 samplesPlayed = 0;
};
} // namespace undulor::host
