// Typed texts for every parameter, as a host passes them: each reading must be a normalised value in
// [0, 1], and the text shown for a value must read back as that value (to the shown precision) and show
// the same text again.
#include "FuzzSupport.h"
#include "FuzzText.h"

#include "plugin/PluginProcessor.h"

#include <cmath>
#include <cstring>

namespace
{
using undulor::fuzz::check;

UndulorProcessor* processor = nullptr;

// How far a value shown as text may be from the value it is read back as: half the last shown digit.
float shownPrecision (const juce::RangedAudioParameter& parameter, float value)
{
    const auto id = parameter.getParameterID();

    if (id.endsWith ("Rate"))
        return value < 10.0f ? 0.005f : 0.05f;

    if (id == "output")
        return 0.05f;

    return 0.5f; // whole percent
}

void checkValueTextValue (juce::RangedAudioParameter& parameter, float normalised)
{
    const auto shown = parameter.getText (normalised, 1024);
    const float readBack = parameter.getValueForText (shown);
    check (std::isfinite (readBack) && readBack >= 0.0f && readBack <= 1.0f, "a shown text reads within [0, 1]");

    if (dynamic_cast<juce::AudioParameterChoice*> (&parameter) != nullptr)
    {
        check (parameter.convertFrom0to1 (readBack) == parameter.convertFrom0to1 (normalised),
               "a choice's text reads back as that choice");
    }
    else
    {
        const float value = parameter.convertFrom0to1 (normalised);
        const float slack = shownPrecision (parameter, value) + 1.0e-4f * std::abs (value);
        check (std::abs (parameter.convertFrom0to1 (readBack) - value) <= slack,
               "a shown text reads back as its value");
    }

    check (parameter.getText (readBack, 1024) == shown, "a value read from its text shows the same text",
           parameter.getParameterID() + ": '" + shown + "' reads as '" + parameter.getText (readBack, 1024) + "'");
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    processor = undulor::fuzz::initialiseWith<UndulorProcessor>();
    return 0;
}

// The first four bytes are a normalised value (a 32-bit fraction), the rest is the text.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const undulor::fuzz::Run run;

    if (size < 4)
        return -1;

    uint32_t bits = 0;
    std::memcpy (&bits, data, 4);
    const auto normalised = (float) ((double) bits / 4294967295.0);
    const auto text = undulor::fuzz::textFromBytes (data + 4, size - 4);

    for (auto* parameter : processor->getParameters())
    {
        auto& ranged = *dynamic_cast<juce::RangedAudioParameter*> (parameter);
        const float read = ranged.getValueForText (text);
        check (std::isfinite (read) && read >= 0.0f && read <= 1.0f, "any text reads within [0, 1]");
        checkValueTextValue (ranged, normalised);
        checkValueTextValue (ranged, read);
    }

    return 0;
}
