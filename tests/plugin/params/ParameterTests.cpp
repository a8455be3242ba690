/*
 * Checks the plugin's parameters as a host sees them: ids, order, ranges, defaults, and the
 * conversion between values and text in both directions. The fixture builds a processor and
 * carries plain values through the normalised 0 to 1 form that JUCE parameters store. The tests
 * work from tables whose rows are compared with the live parameters or with the free text
 * functions. Text that can't be read gives back the held value, so the choice-text test first sets
 * a value other than the expected one. The last tests cover depth texts, parameter ids and the
 * division chosen for synced pitch.
 */
#include "plugin/PluginProcessor.h"
#include "plugin/params/DepthText.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// One expected parameter. The row's position in the table is its expected index in the processor,
// so inserting or moving a row shifts what the rows after it are compared with.
struct ParameterRow
{
    const char* id;
    const char* name;
    bool isChoice;
    // Plain units, not normalised. An interval of 0 means a continuous range; for a choice, end is
    // the last index, so 18 divisions give 0 to 17.
    float start, end, interval, skew, defaultValue;
    const char* defaultText;
};

float skewFor (float start, float centre)
{
    return std::log (0.5f) / std::log ((centre - start) / (40.0f - start));
}

std::vector<ParameterRow> expectedParameters()
{
    const float freeSkew = skewFor (0.01f, 1.0f);
    // Pitch rate starts at 1 Hz where the other rates start at 0.01 Hz, so it needs a skew of its
    // own.
    const float pitchSkew = skewFor (1.0f, 6.3f);

    // clang-format off
    return {
        { "volumeSync",     "Volume Sync",     true,  0, 1,    1, 1, 1,    "Sync" },
        { "volumeWaveform", "Volume Waveform", true,  0, 5,    1, 1, 0,    "Sine" },
        { "volumeRate",     "Volume Rate",     false, 0.01f, 40, 0, freeSkew, 1.0f, "1.00 Hz" },
        { "volumeDivision", "Volume Division", true,  0, 17,   1, 1, 11,   "1/8" },
        { "volumeWidth",    "Volume Width",    false, 5, 95,   1, 1, 50,   "50 %" },
        { "volumeDepth",    "Volume Depth",    false, 0, 100,  1, 1, 50,   "50 %" },
        { "phaseSync",      "Phase Sync",      true,  0, 1,    1, 1, 0,    "Free" },
        { "phaseWaveform",  "Phase Waveform",  true,  0, 5,    1, 1, 1,    "Triangle" },
        { "phaseRate",      "Phase Rate",      false, 0.01f, 40, 0, freeSkew, 0.7f, "0.70 Hz" },
        { "phaseDivision",  "Phase Division",  true,  0, 17,   1, 1, 5,    "1/2" },
        { "phaseWidth",     "Phase Width",     false, 5, 95,   1, 1, 50,   "50 %" },
        { "phaseDepth",     "Phase Depth",     false, 0, 100,  1, 1, 35,   "35 %" },
        { "pitchSync",      "Pitch Sync",      true,  0, 1,    1, 1, 0,    "Free" },
        { "pitchWaveform",  "Pitch Waveform",  true,  0, 5,    1, 1, 5,    "Random" },
        { "pitchRate",      "Pitch Rate",      false, 1.0f, 40, 0, pitchSkew, 1.0f, "1.00 Hz" },
        { "pitchDivision",  "Pitch Division",  true,  0, 17,   1, 1, 8,    "1/4" },
        { "pitchWidth",     "Pitch Width",     false, 5, 95,   1, 1, 50,   "50 %" },
        { "pitchDepth",     "Pitch Depth",     false, 0, 100,  1, 1, 50,   "50 %" },
        { "panSync",        "Pan Sync",        true,  0, 1,    1, 1, 0,    "Free" },
        { "panWaveform",    "Pan Waveform",    true,  0, 5,    1, 1, 5,    "Random" },
        { "panRate",        "Pan Rate",        false, 0.01f, 40, 0, freeSkew, 0.5f, "0.50 Hz" },
        { "panDivision",    "Pan Division",    true,  0, 17,   1, 1, 5,    "1/2" },
        { "panWidth",       "Pan Width",       false, 5, 95,   1, 1, 50,   "50 %" },
        { "panDepth",       "Pan Depth",       false, 0, 100,  1, 1, 100,  "100 %" },
        { "output",         "Output",          false, -24, 24, 0.1f, 1, 0, "0.0 dB" },
        { "target",         "Target",          true,  0, 3,    1, 1, 0,    "Volume" },
    };
    // clang-format on
}

// GoogleTest builds a new fixture for each test, so a value set on this processor in one test
// doesn't reach the next.
class ParameterContract : public ::testing::Test
{
protected:
    UndulorProcessor processor;
    // Refers to the processor's own list and must be declared after processor, because members are
    // initialised in declaration order.
    const juce::Array<juce::AudioProcessorParameter*>& params = processor.getParameters();

    juce::RangedAudioParameter& param (const juce::String& id)
    {
        auto* p = processor.apvts.getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }

    // The plain value is normalised first, since getText takes 0 to 1. The 100 is a maximum
    // length, well above the texts used here.
    juce::String textFor (const juce::String& id, float value)
    {
        auto& p = param (id);
        return p.getText (p.convertTo0to1 (value), 100);
    }

    // The reverse trip, ending in plain units, so that limiting to the range shows: "400 Hz" for
    // panRate comes back as 40.
    float valueFor (const juce::String& id, const juce::String& text)
    {
        auto& p = param (id);
        return p.convertFrom0to1 (p.getValueForText (text));
    }
};
} // namespace

TEST_F (ParameterContract, IdsOrderRangesDefaultsAndTextsMatchTheTable)
{
    const auto expected = expectedParameters();
    // Fatal on a mismatch, because the loop below indexes params by the table's row count.
    ASSERT_EQ (params.size(), (int) expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& row = expected[i];
        SCOPED_TRACE (row.id);
        // The list holds base-class pointers, while ids and ranges need the ranged type.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[(int) i]);
        ASSERT_NE (p, nullptr);

        EXPECT_EQ (p->getParameterID(), row.id);
        EXPECT_EQ (p->getName (100), row.name);
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_EQ (p->getLabel(), "");
        EXPECT_EQ (p->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
        EXPECT_FALSE (p->isOrientationInverted());
        // Catches both a choice that became a number and a number that became a choice.
        EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice*> (p) != nullptr, row.isChoice);

        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, row.start);
        EXPECT_FLOAT_EQ (range.end, row.end);
        EXPECT_FLOAT_EQ (range.interval, row.interval);
        EXPECT_FLOAT_EQ (range.skew, row.skew);
        // The default is kept normalised, so it is converted back before it meets the table's
        // plain value.
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getDefaultValue()), row.defaultValue);
        EXPECT_EQ (p->getText (p->getDefaultValue(), 100), row.defaultText);
    }
}

TEST_F (ParameterContract, RateSkewPutsTheCentreInTheMiddle)
{
    // Literal skews, worked out apart from skewFor, so a mistake in that helper can't hide here.
    EXPECT_NEAR (param ("pitchRate").getNormalisableRange().skew, 0.34729f, 1e-5f);
    EXPECT_NEAR (param ("volumeRate").getNormalisableRange().skew, 0.18740f, 1e-5f);
    // Half way along, 1 + 39 * 0.5 ^ (1 / 0.34729) = 1 + 5.3, which is 6.3.
    EXPECT_NEAR (param ("pitchRate").convertFrom0to1 (0.5f), 6.3f, 1e-4f);
    EXPECT_NEAR (param ("panRate").convertFrom0to1 (0.5f), 1.0f, 1e-5f);
}

TEST_F (ParameterContract, ChoiceTextsFollowTheTables)
{
    auto* division = dynamic_cast<juce::AudioParameterChoice*> (&param ("phaseDivision"));
    ASSERT_NE (division, nullptr);
    ASSERT_EQ (division->choices.size(), undulor::numDivisions);
    for (int i = 0; i < undulor::numDivisions; ++i)
        EXPECT_EQ (division->choices[i], undulor::divisions[(size_t) i].name);

    auto* target = dynamic_cast<juce::AudioParameterChoice*> (&param ("target"));
    ASSERT_NE (target, nullptr);
    // The order is part of the contract, since the parameter's plain value is the index: 2 means
    // Pitch.
    EXPECT_EQ (target->choices, juce::StringArray ({ "Volume", "Phase", "Pitch", "Pan" }));

    auto* waveform = dynamic_cast<juce::AudioParameterChoice*> (&param ("panWaveform"));
    ASSERT_NE (waveform, nullptr);
    EXPECT_EQ (waveform->choices, juce::StringArray ({ "Sine", "Triangle", "Saw Up", "Saw Down", "PWM", "Random" }));
}

TEST_F (ParameterContract, DivisionTableLengths)
{
    // Lengths in quarter notes, four to a bar: "8 bars" is 32 and "1/4" is 1; a dotted value is
    // 1.5 times its base, a triplet 2/3 of it. The lengths don't fall steadily: "1/2 T" at 4/3
    // stands before "1/4 D" at 1.5, so code that walks the table can't treat it as sorted.
    const double beats[] = { 32,        16,   8,   4,         3,     2,    4.0 / 3.0, 1.5,   1,
                             2.0 / 3.0, 0.75, 0.5, 1.0 / 3.0, 0.375, 0.25, 1.0 / 6.0, 0.125, 0.0625 };
    for (size_t i = 0; i < undulor::divisions.size(); ++i)
        EXPECT_EQ (undulor::divisions[i].beats, beats[i]) << undulor::divisions[i].name;
}

TEST (ParameterTexts, ValueToText)
{
    using namespace undulor;

    struct Case
    {
        juce::String (*toText) (float);
        float value;
        const char* text;
    };

    // The rate's decimals depend on the rounded value: 9.994 gives 9.99, but 9.996 would round to
    // 10.00 at two decimals and so shows as 10.0. Decibels take a sign only when the rounded text
    // isn't zero, so 0.04, -0.04 and -0.0 all read 0.0 dB.
    const Case cases[] = {
        { rateToText, 0.7f, "0.70 Hz" },       { rateToText, 1.0f, "1.00 Hz" },
        { rateToText, 12.5f, "12.5 Hz" },      { rateToText, 40.0f, "40.0 Hz" },
        { rateToText, 9.994f, "9.99 Hz" },     { rateToText, 10.0f, "10.0 Hz" },
        { rateToText, 9.996f, "10.0 Hz" },     { rateToText, 9.9999995f, "10.0 Hz" },
        { percentToText, 50.0f, "50 %" },      { percentToText, 0.0f, "0 %" },
        { percentToText, 49.6f, "50 %" },      { decibelsToText, 3.0f, "+3.0 dB" },
        { decibelsToText, 0.0f, "0.0 dB" },    { decibelsToText, -0.04f, "0.0 dB" },
        { decibelsToText, 0.04f, "0.0 dB" },   { decibelsToText, -6.5f, "-6.5 dB" },
        { decibelsToText, 0.1f, "+0.1 dB" },   { decibelsToText, -0.0f, "0.0 dB" },
        { decibelsToText, 24.0f, "+24.0 dB" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.toText (c.value), c.text) << c.value;
}

TEST_F (ParameterContract, ParametersUseTheirTextFunctions)
{
    // Reading the texts through the parameters shows that each one was given the right text
    // function, which calling the functions directly can't show.
    EXPECT_EQ (textFor ("phaseRate", 12.5f), "12.5 Hz");
    EXPECT_EQ (textFor ("pitchWidth", 95.0f), "95 %");
    EXPECT_EQ (textFor ("panDepth", 0.0f), "0 %");
    EXPECT_EQ (textFor ("output", -6.5f), "-6.5 dB");
    EXPECT_EQ (textFor ("target", 2.0f), "Pitch");
    EXPECT_EQ (textFor ("pitchDivision", 17.0f), "1/64");
}

// Units after the number are ignored, and numbers out of range go to the nearest end: pitchRate
// starts at 1, so "0.2" gives 1, and pitchWidth starts at 5, so "-50 %" gives 5.
TEST_F (ParameterContract, TextToValueReadsTheLeadingNumberAndLimits)
{
    struct Case
    {
        const char* id;
        const char* text;
        float value;
    };

    // The last row: a decimal comma, as the depth field reads it.
    const Case cases[] = {
        { "volumeRate", "2.5 Hz", 2.5f },      { "pitchRate", "0.2", 1.0f },    { "panRate", "400 Hz", 40.0f },
        { "volumeDepth", "42 %", 42.0f },      { "volumeWidth", "2", 5.0f },    { "output", "-3 dB", -3.0f },
        { "output", "+6.5 dB", 6.5f },         { "output", "-100", -24.0f },    { "target", "Pan", 3.0f },
        { "volumeDivision", "1/16 T", 15.0f }, { "panSync", "Sync", 1.0f },     { "phaseWaveform", "PWM", 4.0f },
        { "volumeDepth", "-3", 0.0f },         { "pitchWidth", "-50 %", 5.0f }, { "volumeRate", " .5", 0.5f },
        { "volumeRate", "2,5 Hz", 2.5f },      { "output", "-1,5 dB", -1.5f },  { "pitchRate", "6,25", 6.25f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (valueFor (c.id, c.text), c.value, 1e-4f) << c.id << " '" << c.text << "'";

    // The typographic minus (U+2212) is a minus.
    EXPECT_NEAR (valueFor ("output", juce::String::charToString (0x2212) + "3 dB"), -3.0f, 1e-4f);
}

// A text that reads as no value of the parameter (as a host passes it through VST3's getParamValueByString)
// gives the value the parameter holds, so that the host keeps it.
TEST_F (ParameterContract, TextThatReadsAsNoValueGivesTheHeldValue)
{
    struct Case
    {
        const char* id;
        float held;
        const char* text;
    };

    // A fallback to the default would fail: volumeRate is held at 2.5 while its default is 1. "+
    // 3" is no number because of the space after the sign, "depth 50" because the number doesn't
    // lead, and "1/3" is not in the division table.
    const Case cases[] = {
        { "volumeRate", 2.5f, "abc" },        { "pitchRate", 6.0f, "" },           { "panRate", 0.5f, "Hz" },
        { "volumeRate", 3.0f, "nan" },        { "output", -6.0f, "-NaN dB" },      { "volumeDepth", 60.0f, "nan %" },
        { "phaseDepth", 35.0f, "-" },         { "pitchWidth", 70.0f, "." },        { "output", 4.5f, "+ 3" },
        { "panDepth", 100.0f, "depth 50" },   { "volumeDivision", 5.0f, "abc" },   { "pitchDivision", 8.0f, "" },
        { "panDivision", 3.0f, "1/3" },       { "phaseDivision", 9.0f, "3 bars" }, { "target", 2.0f, "Chorus" },
        { "volumeWaveform", 4.0f, "Square" }, { "pitchSync", 1.0f, "on" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " '" + c.text + "'");
        auto& p = param (c.id);
        p.setValueNotifyingHost (p.convertTo0to1 (c.held));
        const float normalised = p.getValueForText (c.text);
        EXPECT_FLOAT_EQ (normalised, p.getValue());
        // Compared with the table as well, so the test can't pass merely because the value was not
        // stored in the first place.
        EXPECT_NEAR (p.convertFrom0to1 (normalised), c.held, 1e-4f);
    }
}

// Choice names are read without regard to letter case and spaces, and divisions in their usual short
// and long forms.
TEST_F (ParameterContract, ChoiceTextsReadInAnyCaseAndInTheUsualForms)
{
    struct Case
    {
        const char* id;
        const char* text;
        int index;
    };

    const Case cases[] = {
        { "volumeDivision", "1/8d", 10 },
        { "volumeDivision", "1/8 D", 10 },
        { "volumeDivision", "1/8 dotted", 10 },
        { "volumeDivision", " 1/8  Dotted ", 10 },
        { "volumeDivision", "1/4t", 9 },
        { "volumeDivision", "1/4 triplet", 9 },
        { "volumeDivision", "1/4T", 9 },
        { "volumeDivision", "1/16 Triplets", 15 },
        { "volumeDivision", "2 bar", 2 },
        { "volumeDivision", "2 bars", 2 },
        { "volumeDivision", "2bars", 2 },
        { "volumeDivision", "1 bar", 3 },
        { "volumeDivision", "1 bars", 3 },
        { "volumeDivision", "8 BARS", 0 },
        { "volumeDivision", "1/8", 11 },
        { "volumeDivision", "1 / 64", 17 },
        { "volumeDivision", "1/2 d", 4 },
        { "volumeDivision", "1/2", 5 },
        { "target", "pitch", 2 },
        { "target", "PAN", 3 },
        { "panWaveform", "saw up", 2 },
        { "panWaveform", "SawDown", 3 },
        { "panWaveform", "pwm", 4 },
        { "pitchSync", "sync", 1 },
        { "pitchSync", " FREE", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " '" + c.text + "'");
        auto& p = param (c.id);
        // Text that isn't recognised returns the held value, so the parameter first holds a
        // different choice: index 1 where 0 is expected, otherwise 0. Otherwise a failed reading
        // could give the right index by chance.
        p.setValueNotifyingHost (p.convertTo0to1 (c.index == 0 ? 1.0f : 0.0f));
        EXPECT_FLOAT_EQ (valueFor (c.id, c.text), (float) c.index);
    }
}

// JUCE's number reading gives NaN for "nan" and lets an exponent of ten digits or more overflow (a wrapped
// exponent reads "1e4294967297" as 10). Over-long exponents reach the parameters as infinities instead.
TEST_F (ParameterContract, TextToValueReadsOverLongExponentsAsInfinities)
{
    struct Case
    {
        const char* id;
        const char* text;
        float value;
    };

    // The range then limits the infinities: the first row ends at volumeRate's 40, the second at
    // output's -24, while a huge negative exponent gives 0. The last two exponents are long only
    // through leading zeros and keep their true values, 5e1 = 50 and 2e1 = 20.
    const Case cases[] = {
        { "volumeRate", "1e4294967297 Hz", 40.0f },   { "output", "-1e4294967297", -24.0f },
        { "output", "1e-4294967297 dB", 0.0f },       { "volumeWidth", "5e+00000000000001", 50.0f },
        { "output", "2E0000000000000000001", 20.0f },
    };

    for (const auto& c : cases)
    {
        auto& p = param (c.id);
        const float normalised = p.getValueForText (c.text);
        ASSERT_TRUE (std::isfinite (normalised)) << c.id << " '" << c.text << "'";
        EXPECT_NEAR (p.convertFrom0to1 (normalised), c.value, 1e-4f) << c.id << " '" << c.text << "'";
    }
}

TEST (ParameterTexts, LimitNumberTextCutsOnlyOverLongExponents)
{
    // Leading zeros are kept and don't count; the digits after them become 99999 when there are
    // more than five, so 0000123456789 turns into 000099999 while 000000000012345 stays. Only the
    // exponent of a number that starts the text, after spaces, is cut: in "1.2.3e1234567" the
    // number ends at the second point.
    const std::pair<juce::String, juce::String> cases[] = {
        { "1e123456", "1e99999" },
        { "-2.5E-0000123456789 Hz", "-2.5E-000099999 Hz" },
        { "  +.5e+7777777777x", "  +.5e+99999x" },
        { "1e12345", "1e12345" },
        { "1e000000000012345", "1e000000000012345" },
        { "abc e1234567", "abc e1234567" },
        { "e1234567", "e1234567" },
        { ".e1234567", ".e1234567" },
        { "1.2.3e1234567", "1.2.3e1234567" },
        { "nan", "nan" },
        { "", "" },
    };

    for (const auto& [text, limited] : cases)
        EXPECT_EQ (undulor::limitNumberText (text), limited) << "'" << text << "'";
}

TEST (DepthText, ShowsAndReadsEachModesUnitWithinTheKnobsRange)
{
    using namespace undulor;
    const auto pm = juce::String::charToString (0x00b1);

    // Depth is a percentage in each mode and only the text changes unit: 35 % is 3.5 ms in phase
    // mode, a tenth of a millisecond per percent, and in pitch mode one percent is one cent.
    EXPECT_EQ (depthToText (volumeMode, 42.4), "42 %");
    EXPECT_EQ (depthToText (panMode, 100.0), "100 %");
    EXPECT_EQ (depthToText (phaseMode, 35.0), pm + "3.5 ms");
    EXPECT_EQ (depthToText (pitchMode, 50.0), pm + "50 cents");

    struct Case
    {
        int mode;
        juce::String text;
        double percent;
    };

    // Texts are turned back into percent and limited to 0 to 100: "15 ms" is 150 % and gives 100,
    // negative numbers give 0. A leading plus-minus, as one sign or as "+/-", is skipped and not
    // taken for a minus. The 400 nines exceed the largest double and still end at 100.
    const Case cases[] = {
        { volumeMode, "50 %", 50.0 },
        { panMode, "12,5", 12.5 },
        { phaseMode, pm + "3.5 ms", 35.0 },
        { phaseMode, "1,5 ms", 15.0 },
        { pitchMode, "-12 cents", 0.0 },
        { pitchMode, pm + "50 cents", 50.0 },
        { pitchMode, "+/- 40 cents", 40.0 },
        { phaseMode, " " + pm + " 2,5", 25.0 },
        { volumeMode, "250 %", 100.0 },
        { phaseMode, "15 ms", 100.0 },
        { phaseMode, "-3", 0.0 },
        { volumeMode, juce::String::charToString (0x2212) + "30", 0.0 },
        { pitchMode, "-300 cents", 0.0 },
        { panMode, juce::String::repeatedString ("9", 400), 100.0 },
        { panMode, "1e3", 100.0 },
    };

    for (const auto& c : cases)
    {
        const auto percent = depthFromText (c.mode, c.text);
        // Fatal, because the next line dereferences the optional.
        ASSERT_TRUE (percent.has_value()) << c.mode << " '" << c.text << "'";
        EXPECT_DOUBLE_EQ (*percent, c.percent) << c.mode << " '" << c.text << "'";
    }

    // Texts that read as no depth give nothing: the knob keeps its value.
    for (const auto& text : juce::StringArray { "", "abc", "nan", "-nan", "cents", pm, pm + " ms", "-", ".", "% 50" })
        for (const int mode : { volumeMode, phaseMode, pitchMode, panMode })
            EXPECT_FALSE (depthFromText (mode, text).has_value()) << mode << " '" << text << "'";
}

TEST (ParamId, ClampsTheModeAndAppendsTheSuffix)
{
    // Modes run from 0 to 3, so 9 is limited to pan and -1 to volume.
    EXPECT_EQ (UndulorProcessor::paramId (2, "Depth"), "pitchDepth");
    EXPECT_EQ (UndulorProcessor::paramId (9, "Rate"), "panRate");
    EXPECT_EQ (UndulorProcessor::paramId (-1, "Sync"), "volumeSync");
    EXPECT_EQ (UndulorProcessor::paramId (1, "Waveform"), "phaseWaveform");
}

// A division's rate is bpm / 60 / beats. The search starts at the chosen division and moves only
// towards higher indices until a rate reaches 1 Hz. At 80 bpm "1/4 D" gives 1.333 / 1.5 = 0.89 Hz,
// so it moves on to "1/4" at 1.33 Hz; "1/2 T" would give exactly 1 Hz but lies behind the start.
TEST (PitchSyncedDivision, TakesTheFirstDivisionOfAtLeastOneCyclePerSecond)
{
    struct Case
    {
        int division;
        double bpm;
        int expected;
    };

    // In the 3 bpm row even "1/64" reaches only 0.05 / 0.0625 = 0.8 Hz.
    const Case cases[] = {
        { 0, 120.0, 5 },   // "8 bars" at 2 beats/s walks to "1/2", exactly 1 Hz
        { 5, 60.0, 8 },    // "1/2" at 1 beat/s moves to "1/4"
        { 7, 80.0, 8 },    // "1/4 D" moves on to "1/4" though "1/2 T" would qualify
        { 0, 30.0, 11 },   // everything before "1/8" moves to "1/8"
        { 0, 3.0, 17 },    // nothing qualifies: the last division
        { 12, 120.0, 12 }, // already fast enough
        { -4, 120.0, 5 },  // clamped into the table first
    };

    for (const auto& c : cases)
        EXPECT_EQ (undulor::pitchSyncedDivision (c.division, c.bpm), c.expected) << c.division << " @ " << c.bpm;
}
