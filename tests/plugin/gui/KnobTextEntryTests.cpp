// Text typed into the knobs' value fields, as a user types it: the field opened, the text typed over
// the shown one and Return pressed.
#include "tests/plugin/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
using undulor::test::dispatchPendingMessages;
using undulor::test::OnScreen;

// Each test selects a mode, then hands a knob and a table of texts to checkTable, which calls type
// once per row. The mode has to be set first, because the per-mode knobs read and write the
// parameters of the selected mode.
class KnobTextEntry : public undulor::test::EditorFixture
{
protected:
    void SetUp() override
    {
        // checkTable requires a showing knob, which in JUCE means one inside a visible window, so
        // the editor goes on one before each test body runs.
        screen = std::make_unique<OnScreen> (*editor);
    }

    /** Opens the knob's value field, types `text` over what it shows and presses Return. */
    static void type (juce::Slider& knob, const juce::String& text)
    {
        auto& field = textBoxOf (knob);
        field.showEditor();
        auto* typing = field.getCurrentTextEditor();
        // A failed assertion here leaves only this function; checkTable still runs its own checks
        // for that row.
        ASSERT_NE (typing, nullptr) << "the value field opens";
        // With everything selected, the insertion replaces the shown text. The empty text then
        // clears the field instead of leaving it as it was.
        typing->selectAll();
        typing->insertTextAtCaret (text);
        typing->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        dispatchPendingMessages();
        ASSERT_EQ (field.getCurrentTextEditor(), nullptr) << "Return closes the field";
    }

    struct Typed
    {
        const char* text;              // UTF-8
        std::optional<float> expected; // the value it gives; none: the held value stays
    };

    /** Types each text into `knob` with `id` holding `held` first; checks the parameter, the knob and the
        text the field shows afterwards. */
    void checkTable (velmor::Knob& knob, const juce::String& id, float held, std::initializer_list<Typed> table)
    {
        // A hidden knob, such as the rate knob while sync is on, ends the whole table here.
        ASSERT_TRUE (knob.isShowing()) << id;

        for (const auto& c : table)
        {
            const auto text = juce::String::fromUTF8 (c.text);
            SCOPED_TRACE (id + ": typed '" + text + "'");
            // Each row starts from the held value again. Otherwise "1/8 D" would pass even if
            // ignored, because "1/8d" just before it had already left 10.
            set (id, held);
            const auto heldText = textBoxOf (knob).getText();

            type (knob, text);

            const float expected = c.expected.value_or (held);
            EXPECT_NEAR (get (id), expected, 1.0e-4f);
            EXPECT_NEAR (knob.getValue(), expected, 1.0e-4);
            // The field must show the knob's own wording of the value, not what was typed: after
            // "400" it reads as 40 does.
            EXPECT_EQ (textBoxOf (knob).getText(), knob.getTextFromValue (knob.getValue()));

            if (! c.expected.has_value())
            {
                EXPECT_EQ (textBoxOf (knob).getText(), heldText) << "the field shows the held value again";
            }
        }
    }
};

const std::nullopt_t keeps = std::nullopt;

// The numbers are places in the list of divisions, from 0 for "8 bars"; "1/8" is 11. A well-formed
// name that is not in the list, such as "1/3", is treated like "abc".
TEST_F (KnobTextEntry, DivisionReadsItsNamesInAnyCaseAndFormAndKeepsItsValueOtherwise)
{
    set ("target", (float) undulor::volumeMode);
    set ("volumeSync", 1.0f);

    checkTable (panel.divisionKnob(), "volumeDivision", 11.0f, // "1/8"
                {
                    { "1/8d", 10.0f },
                    { "1/8 D", 10.0f },
                    { "1/8 dotted", 10.0f },
                    { "1/4t", 9.0f },
                    { "1/4T", 9.0f },
                    { "1/4 triplet", 9.0f },
                    { "2 bar", 2.0f },
                    { "2 bars", 2.0f },
                    { "8 bars", 0.0f },
                    { "1/16", 14.0f },
                    { "abc", keeps },
                    { "", keeps },
                    { "1/3", keeps },
                    { "3 bars", keeps },
                });
}

TEST_F (KnobTextEntry, RateTakesANumberLimitedToItsRangeAndKeepsItsValueOtherwise)
{
    set ("target", (float) undulor::volumeMode);
    set ("volumeSync", 0.0f);

    checkTable (panel.rateKnob(), "volumeRate", 2.5f,
                {
                    { "4 Hz", 4.0f },
                    { "0.5", 0.5f },
                    { "400", 40.0f },
                    { "-3", 0.01f },
                    { "abc", keeps },
                    { "", keeps },
                    { "nan", keeps },
                    { "Hz", keeps },
                });

    set ("target", (float) undulor::pitchMode);
    // 0.2 is inside Volume's range but below Pitch's lowest rate, so it becomes 1.
    checkTable (panel.rateKnob(), "pitchRate", 6.0f, { { "0.2", 1.0f }, { "-3", 1.0f }, { "x", keeps } });
}

TEST_F (KnobTextEntry, DepthTakesItsModesUnitWithItsSignAndKeepsItsValueOtherwise)
{
    set ("target", (float) undulor::volumeMode);
    // Literals that start with hex escapes are split because such an escape takes in the hex
    // digits that follow it, so the "30" would become part of the last byte.
    checkTable (panel.depthKnob(), "volumeDepth", 60.0f,
                {
                    { "42 %", 42.0f },
                    { "250", 100.0f },
                    { "-3", 0.0f },
                    { "\xe2\x88\x92"
                      "30",
                      0.0f },
                    { "abc", keeps },
                    { "", keeps },
                    { "nan", keeps },
                    { "%", keeps },
                });

    set ("target", (float) undulor::pitchMode);
    // One cent is one percent of depth here, so 12 cents are held as 12.
    checkTable (panel.depthKnob(), "pitchDepth", 60.0f,
                {
                    { "12 cents", 12.0f },
                    { "\xc2\xb1"
                      "75",
                      75.0f },
                    { "-12 cents", 0.0f },
                    { "cents", keeps },
                });

    set ("target", (float) undulor::phaseMode);
    // One millisecond is ten percent: "2,5", with a comma as decimal point, is 2.5 ms and gives
    // 25.
    checkTable (panel.depthKnob(), "phaseDepth", 60.0f,
                {
                    { "2,5", 25.0f },
                    { "\xc2\xb1"
                      "1.5 ms",
                      15.0f },
                    { "-3", 0.0f },
                    { "abc", keeps },
                });
}

TEST_F (KnobTextEntry, WidthAndOutputTakeANumberLimitedToTheirRangeAndKeepTheirValueOtherwise)
{
    set ("target", (float) undulor::volumeMode);
    set ("volumeWaveform", (float) undulor::pwmWave); // the width knob is unlocked for PWM only

    checkTable (panel.widthKnob(), "volumeWidth", 50.0f,
                {
                    { "70 %", 70.0f },
                    { "-3", 5.0f },
                    { "abc", keeps },
                    { "", keeps },
                });

    // The output range reaches below zero, so a minus sign counts here: "-3 dB" gives -3, whereas
    // -3 typed as a width ends at its lower limit of 5.
    checkTable (panel.outputKnob(), "output", -6.0f,
                {
                    { "-3 dB", -3.0f },
                    { "+4.5", 4.5f },
                    { "-100", -24.0f },
                    { "abc", keeps },
                    { "", keeps },
                    { "nan", keeps },
                });
}
} // namespace
