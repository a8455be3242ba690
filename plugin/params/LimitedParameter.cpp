/*
 * Caches the range and seeds the fallback for non-finite values; attach must run before read or
 * peek.
 */
#include "plugin/params/LimitedParameter.h"

void LimitedParameter::attach (std::atomic<float>* rawValue, const juce::RangedAudioParameter& parameter)
{
    raw = rawValue;
    const auto& range = parameter.getNormalisableRange();
    start = range.start;
    end = range.end;
    lastFinite.store (parameter.convertFrom0to1 (parameter.getDefaultValue()));
}
