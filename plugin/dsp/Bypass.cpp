// The host's bypass. JUCE's VST3 wrapper calls processBlockBypassed instead of processBlock for every
// block while its bypass parameter is on, deciding block by block; one fade position, kept between the
// two calls, lets either continue where the other left off. Bypassed, the input runs through the
// engine's delay lines and comes out delayed by the latency the plug-in reports (the Pitch centre
// delay, weighted by Pitch's mode weight as the engine weights it, so a mode change while bypassed
// moves the delay over the same ramp). The lines stay fed, so the Pitch and Phase paths resume on
// current audio. Entering and leaving fade linearly between the engine's output and that delayed input.
#include "plugin/dsp/Engine.h"

#include <algorithm>

namespace undulor
{
namespace
{
struct Channels
{
    float* left = nullptr;
    float* right = nullptr;
};

// Channel 0 is left, 1 right, as the engine takes them; further channels are left alone.
Channels channelsOf (juce::AudioBuffer<float>& buffer, int start) noexcept
{
    const int numChannels = buffer.getNumChannels();
    return { numChannels >= 1 ? buffer.getWritePointer (0, start) : nullptr,
             numChannels >= 2 ? buffer.getWritePointer (1, start) : nullptr };
}

float mix (float from, float to, float share) noexcept
{
    return (1.0f - share) * from + share * to; // exactly `from` at 0 and `to` at 1
}
} // namespace

void Engine::process (juce::AudioBuffer<float>& buffer, const Settings& settings, const Transport& transport) noexcept
{
    // The delay lines exist from the first prepare on; a block before that passes untouched.
    if (delayLeft.empty())
        return;

    if (bypassFade == 0)
    {
        run (buffer, settings, transport);
        return;
    }

    // Leaving bypass: the block's first samples fade from the delayed input to the engine's output.
    const int fadeCount = std::min (buffer.getNumSamples(), bypassFade);
    setModeWeightTargets (settings.mode);
    delayedDry (buffer, fadeCount);
    run (buffer, settings, transport);
    crossfadeBypass (buffer, fadeCount, -1);
}

void Engine::processBypassed (juce::AudioBuffer<float>& buffer, const Settings& settings,
                              const Transport& transport) noexcept
{
    if (delayLeft.empty())
        return;

    const int mode = settings.mode;
    const int numSamples = buffer.getNumSamples();
    int start = 0;

    // Entering bypass: the engine runs on through the fade, its output fading to the delayed input.
    if (bypassFade < bypassFadeLength && numSamples > 0)
    {
        start = std::min (numSamples, bypassFadeLength - bypassFade);
        juce::AudioBuffer<float> head (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start);
        setModeWeightTargets (mode);
        delayedDry (head, start);
        run (head, settings, transport);
        crossfadeBypass (head, start, 1);
    }

    passDelayed (buffer, start, numSamples - start, mode);
}

void Engine::delayedDry (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    // What passDelayed would make of these samples, read before the engine writes them into the lines:
    // the latest `latency` samples before the block are still in the lines.
    const auto channels = channelsOf (buffer, 0);
    const int latency = pitchLatency.load (std::memory_order_relaxed);
    auto weight = modeWeights[(size_t) pitchMode]; // a copy: the engine ramps the original alike

    for (int i = 0; i < numSamples; ++i)
    {
        const float share = weight.getNextValue();
        const auto from = (size_t) ((delayWriteIndex + i - latency) & delayMask);

        if (channels.left != nullptr)
        {
            const float delayed = i < latency ? delayLeft[from] : channels.left[i - latency];
            dryLeft[(size_t) i] = mix (channels.left[i], delayed, share);
        }

        if (channels.right != nullptr)
        {
            const float delayed = i < latency ? delayRight[from] : channels.right[i - latency];
            dryRight[(size_t) i] = mix (channels.right[i], delayed, share);
        }
    }
}

void Engine::crossfadeBypass (juce::AudioBuffer<float>& buffer, int numSamples, int direction) noexcept
{
    const auto channels = channelsOf (buffer, 0);
    for (int i = 0; i < numSamples; ++i)
    {
        bypassFade += direction;
        const float share = (float) bypassFade / (float) bypassFadeLength;

        if (channels.left != nullptr)
            channels.left[i] = mix (channels.left[i], dryLeft[(size_t) i], share);
        if (channels.right != nullptr)
            channels.right[i] = mix (channels.right[i], dryRight[(size_t) i], share);
    }
}

void Engine::passDelayed (juce::AudioBuffer<float>& buffer, int start, int numSamples, int mode) noexcept
{
    if (numSamples <= 0)
        return;

    // The mode weights move as they would while processing, so that the engine resumes where they are.
    setModeWeightTargets (mode);
    for (size_t k = 0; k < modeWeights.size(); ++k)
        if ((int) k != pitchMode)
            modeWeights[k].skip (numSamples);

    auto& weight = modeWeights[(size_t) pitchMode];
    const auto channels = channelsOf (buffer, start);
    const int latency = pitchLatency.load (std::memory_order_relaxed);

    // Sample by sample, each written before the read that may take it (at a latency of 0), so any
    // block length fits lines longer than the latency.
    for (int i = 0; i < numSamples; ++i)
    {
        const float share = weight.getNextValue();
        const auto slot = (size_t) delayWriteIndex;
        const auto from = (size_t) ((delayWriteIndex - latency) & delayMask);

        const float left = channels.left != nullptr ? channels.left[i] : 0.0f;
        delayLeft[slot] = left;
        if (channels.left != nullptr)
            channels.left[i] = mix (left, delayLeft[from], share);

        if (channels.right != nullptr)
        {
            const float right = channels.right[i];
            delayRight[slot] = right;
            channels.right[i] = mix (right, delayRight[from], share);
        }

        delayWriteIndex = (delayWriteIndex + 1) & delayMask;
    }

    // The scope sees no bypassed audio: its readers restart with the next processed block.
    scope.finish (false);
}
} // namespace undulor
