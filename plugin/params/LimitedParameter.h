#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <atomic>
#include <cmath>

/** A parameter's raw value as the engine uses it: finite and within the parameter's range whatever the
    host wrote (JUCE keeps a normalised NaN as a raw NaN). A value that is not finite reads as the last
    finite value read: the value at the last prepareToPlay, or a later one read block by block.
    A stray automation point so holds the sound where it was instead of jumping to a default. */
class LimitedParameter
{
public:
    /** Message thread, once: the raw value of `parameter`, which belongs to the same processor. */
    void attach (std::atomic<float>* rawValue, const juce::RangedAudioParameter& parameter);

    /** Audio thread (and prepareToPlay): the value, remembered when finite. */
    float read() noexcept
    {
        const float value = raw->load (std::memory_order_acquire);
        if (! std::isfinite (value))
            return lastFinite.load (std::memory_order_relaxed);

        const float limited = std::clamp (value, start, end);
        lastFinite.store (limited, std::memory_order_relaxed);
        return limited;
    }

    /** Any thread: the value read() would give, without remembering it. */
    float peek() const noexcept
    {
        const float value = raw->load (std::memory_order_acquire);
        return std::isfinite (value) ? std::clamp (value, start, end) : lastFinite.load (std::memory_order_relaxed);
    }

private:
    std::atomic<float>* raw = nullptr;
    float start = 0.0f, end = 0.0f;
    std::atomic<float> lastFinite { 0.0f };
};
