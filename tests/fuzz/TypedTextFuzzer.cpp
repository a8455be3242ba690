// The texts typed into the depth knob's field and the scope's window-length field. The first byte picks
// the field and the mode, the rest is the text: every reading must be a finite value within the mode's
// limits.
#include "FuzzSupport.h"
#include "FuzzText.h"

#include "plugin/PluginProcessor.h"
#include "plugin/params/DepthText.h"
#include "plugin/scope/ScopeWindow.h"

#include <cmath>

namespace
{
using undulor::fuzz::check;

// The depth knob shows whole cents, tenths of a millisecond or whole percent: 1 % of depth in each mode.
constexpr double depthPrecision = 0.5;

void checkDepth (int mode, const juce::String& text)
{
    // A text that reads as no depth gives nothing (the knob keeps its value).
    const auto typed = undulor::depthFromText (mode, text);

    if (! typed.has_value())
        return;

    const double percent = *typed;
    check (std::isfinite (percent) && percent >= 0.0 && percent <= 100.0, "a typed depth is within 0 to 100 %");

    const auto shown = undulor::depthToText (mode, percent);
    const auto readBack = undulor::depthFromText (mode, shown);
    check (readBack.has_value(), "a shown depth reads as a depth");
    check (std::abs (*readBack - percent) <= depthPrecision + 1.0e-9, "a shown depth reads back as itself");
    check (undulor::depthToText (mode, *readBack) == shown, "a depth read from its text shows the same text");
}

void checkScopeDuration (int mode, const juce::String& text)
{
    const auto ms = undulor::parseScopeDurationMs (text);

    if (ms.has_value())
        check (! std::isnan (*ms) && *ms >= 0.0f, "a typed window length is a length");

    // Any float, the mode itself out of range too, is limited to the mode's windows.
    const float typed = ms.value_or (std::nanf (""));
    const int clampedMode = undulor::limitMode (mode);
    const float limited = undulor::limitScopeMs (typed, mode);
    check (limited >= UndulorProcessor::minScopeMs && limited <= UndulorProcessor::maxScopeMs[(size_t) clampedMode],
           "a window length is limited to the mode's windows");
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    undulor::fuzz::initialiseJuce();
    undulor::fuzz::releaseAtExit ([] {});
    return 0;
}

// First byte: bit 0 picks the field (0 depth, 1 window length), the rest is the mode (beyond the four
// modes for the window length, whose mode is clamped).
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const undulor::fuzz::Run run;

    if (size < 1)
        return -1;

    const auto text = undulor::fuzz::textFromBytes (data + 1, size - 1);

    if ((data[0] & 1) == 0)
        checkDepth ((data[0] >> 1) % undulor::numModes, text);
    else
        checkScopeDuration ((int) (data[0] >> 1) - 8, text);

    return 0;
}
