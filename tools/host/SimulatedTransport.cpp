/*
 * Works out the song position afresh from a count of played samples at each query, so rounding
 * errors do not add up over the blocks.
 */
#include "host/SimulatedTransport.h"

#include <cmath>

namespace undulor::host
{
SimulatedTransport::SimulatedTransport (Settings transportSettings, double rate)
    : settings (transportSettings), sampleRate (rate)
{
}

juce::Optional<juce::AudioPlayHead::PositionInfo> SimulatedTransport::getPosition() const
{
    const double beatsPerSample = settings.bpm / 60.0 / sampleRate;
    const double beat = settings.startBeat + (double) samplesPlayed * beatsPerSample;
    // The start beat as a sample position: at 120 bpm and 48000 Hz a beat lasts 24000 samples, so
    // beat 4 starts at 96000.
    const auto startSample = (juce::int64) std::llround (settings.startBeat / beatsPerSample);

    PositionInfo position;
    position.setBpm (settings.bpm);
    position.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
    position.setTimeInSamples (startSample + samplesPlayed);
    position.setTimeInSeconds ((double) (startSample + samplesPlayed) / sampleRate);
    position.setPpqPosition (beat);
    // Beat 9.5 lies in the bar that starts at 8; floor also suits positions before zero, where
    // beat -1 gives -4.
    position.setPpqPositionOfLastBarStart (std::floor (beat / 4.0) * 4.0);
    position.setIsPlaying (settings.playing);
    position.setIsRecording (false);
    position.setIsLooping (false);
    return position;
}

void SimulatedTransport::advance (int numSamples)
{
    if (settings.playing)
        samplesPlayed += numSamples;
}
} // namespace undulor::host
