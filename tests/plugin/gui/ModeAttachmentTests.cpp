/*
 * Checks how the editor's controls follow the selected mode: what the waveform, width, rate,
 * division and depth controls show, which parameters they write, and how Pitch's limit on slow
 * divisions and the hints of locked controls behave. Tests change parameters through set or act on
 * a control, then compare parameter and control, which may differ while a waveform is substituted.
 * Tests that need a real pointer first call putOnScreen; others call a control's mouseDown
 * directly. Tips are posted, so pending messages must be dispatched before one can be seen.
 */
#include "tests/plugin/EditorTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using undulor::test::dispatchPendingMessages;
using undulor::test::OnScreen;

const juce::String lockedWidthHint = "Width only applies to the PWM waveform.";
const juce::String abruptWaveformHint =
    "Not available in Phase mode: abrupt jumps of the delay are heard as clicks or glides.";

class ModeAttachment : public undulor::test::EditorFixture
{
protected:
    void setMode (int mode)
    {
        set ("target", (float) mode);
    }

    /** The editor on a stand-in window, so that the pointer can be on its controls. */
    OnScreen& putOnScreen()
    {
        // The fixture owns the window. A second call would replace it and leave the reference from
        // the first one dangling, so a test calls this once and keeps the result.
        screen = std::make_unique<OnScreen> (*editor);
        return *screen;
    }

    // Where a tip with this text must appear. The look and feel works from the text, the point and
    // the panel's own area, so the point has to be in panel coordinates, not window ones.
    juce::Rectangle<int> expectedTipBounds (const juce::String& tip, juce::Point<int> positionInPanel)
    {
        auto& panelComponent = panel.panel;
        return panelComponent.getLookAndFeel().getTooltipBounds (tip, positionInPanel, panelComponent.getLocalBounds());
    }
};

TEST_F (ModeAttachment, WaveformRestrictionAndWidthLockFollowTheMode)
{
    struct Step
    {
        int mode;
        int storedWaveform;
        // Differs from the stored one when an abrupt waveform meets Phase mode: PWM stays stored
        // and sine is shown.
        int shownAsSelected;
        bool abruptDisabled;
        bool widthLocked;
    };

    // A walk through the modes; each mode keeps its own stored waveform.
    const Step steps[] = {
        { undulor::phaseMode, undulor::pwmWave, undulor::sineWave, true, true },
        { undulor::volumeMode, undulor::pwmWave, undulor::pwmWave, false, false },
        { undulor::phaseMode, undulor::sawUpWave, undulor::sineWave, true, true },
        { undulor::phaseMode, undulor::sawDownWave, undulor::sineWave, true, true },
        { undulor::pitchMode, undulor::triangleWave, undulor::triangleWave, false, true },
        { undulor::phaseMode, undulor::randomWave, undulor::randomWave, true, true },
        { undulor::panMode, undulor::pwmWave, undulor::pwmWave, false, false },
        { undulor::phaseMode, undulor::triangleWave, undulor::triangleWave, true, true },
    };

    auto& waveforms = panel.waveformSelector();
    auto& width = panel.widthKnob();

    for (const auto& step : steps)
    {
        SCOPED_TRACE ("mode " + juce::String (step.mode) + ", waveform " + juce::String (step.storedWaveform));
        // The waveform is written first, so a row that changes the mode must pick up a value
        // stored beforehand. The sawDownWave row follows another Phase row, so there only the
        // waveform changes and the controls have to react to that alone.
        set (UndulorProcessor::paramId (step.mode, "Waveform"), (float) step.storedWaveform);
        setMode (step.mode);

        EXPECT_EQ (waveforms.selectedIndex, step.storedWaveform);
        // A negative substituteIndex means that nothing stands in. For PWM in Phase mode
        // selectedIndex stays on PWM and substituteIndex gives sine.
        EXPECT_EQ (waveforms.substituteIndex >= 0 ? waveforms.substituteIndex : waveforms.selectedIndex,
                   step.shownAsSelected);
        EXPECT_EQ (get (UndulorProcessor::paramId (step.mode, "Waveform")), (float) step.storedWaveform);

        for (int i = 0; i < undulor::numWaveforms; ++i)
        {
            // The disabled set depends on the mode, not on the stored waveform; random stays
            // available in Phase mode.
            const bool abrupt = i == undulor::sawUpWave || i == undulor::sawDownWave || i == undulor::pwmWave;
            EXPECT_EQ (waveforms.isDisabled (i), abrupt && step.abruptDisabled) << "segment " << i;
        }

        // The lock follows the waveform in effect, not the stored one: PWM stored in Phase mode
        // still leaves the width locked, as sine is shown in its place.
        EXPECT_EQ (width.isLocked(), step.widthLocked);
        EXPECT_EQ (width.getTooltip(), step.widthLocked ? lockedWidthHint : juce::String());
        // The value field is a component of its own, so a pointer over it finds the hint only if
        // the field carries it as well.
        EXPECT_EQ (textBoxOf (width).getTooltip(), width.getTooltip());
        EXPECT_EQ (width.isTextBoxEditable(), ! step.widthLocked);
        EXPECT_EQ (width.findColour (juce::Slider::textBoxTextColourId),
                   step.widthLocked ? velmor::Palette::muted : velmor::Palette::strong);
    }

    EXPECT_EQ (waveforms.disabledTooltip, abruptWaveformHint);
}

// The mode is not touched between the checks, so the lock has to react to the waveform parameter
// itself. Volume's default waveform must not be PWM for the first check to hold.
TEST_F (ModeAttachment, ChoosingAWaveformUpdatesTheLockInTheSameMode)
{
    setMode (undulor::volumeMode);
    ASSERT_TRUE (panel.widthKnob().isLocked());

    set ("volumeWaveform", (float) undulor::pwmWave);
    EXPECT_FALSE (panel.widthKnob().isLocked());

    set ("volumeWaveform", (float) undulor::randomWave);
    EXPECT_TRUE (panel.widthKnob().isLocked());
}

TEST_F (ModeAttachment, PerModeKnobsBindToTheSelectedModesParameters)
{
    set ("pitchRate", 3.0f);
    // 0.25 lies below Pitch's minimum of 1, so the knob can only show it later if its range
    // changes together with the parameter it is bound to.
    set ("phaseRate", 0.25f);
    set ("phaseWidth", 20.0f);
    set ("phaseSync", 1.0f);
    set ("phaseDivision", 9.0f);

    setMode (undulor::pitchMode);
    EXPECT_FLOAT_EQ ((float) panel.rateKnob().getValue(), 3.0f);
    EXPECT_NEAR (panel.rateKnob().getMinimum(), 1.0, 1.0e-6); // Pitch's rate range starts at 1 Hz
    EXPECT_TRUE (panel.rateKnob().isVisible());
    EXPECT_FALSE (panel.divisionKnob().isVisible());

    setMode (undulor::phaseMode);
    EXPECT_FLOAT_EQ ((float) panel.rateKnob().getValue(), 0.25f);
    EXPECT_NEAR (panel.rateKnob().getMinimum(), 0.01, 1.0e-6);
    EXPECT_FLOAT_EQ ((float) panel.widthKnob().getValue(), 20.0f);
    EXPECT_DOUBLE_EQ (panel.divisionKnob().getValue(), 9.0);
    EXPECT_EQ (panel.divisionKnob().getTextFromValue (9.0), "1/4 T");
    EXPECT_FALSE (panel.rateKnob().isVisible());
    EXPECT_TRUE (panel.divisionKnob().isVisible());

    // Turning a knob now writes Phase's parameter only.
    panel.widthKnob().setValue (70.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (get ("phaseWidth"), 70.0f);
    EXPECT_FLOAT_EQ (get ("volumeWidth"), 50.0f);

    // Double-clicks return to the bound parameter's default, in its own units.
    const std::pair<velmor::Knob*, double> defaults[] = {
        { &panel.rateKnob(), 0.7 },
        { &panel.divisionKnob(), 5.0 },
        { &panel.widthKnob(), 50.0 },
        { &panel.depthKnob(), 35.0 },
    };

    for (const auto& [knob, expected] : defaults)
    {
        EXPECT_TRUE (knob->isDoubleClickReturnEnabled()) << knob->getComponentID();
        EXPECT_NEAR (knob->getDoubleClickReturnValue(), expected, 1.0e-6) << knob->getComponentID();
    }
}

TEST_F (ModeAttachment, SyncChoiceSwapsRateAndDivisionInOnePlace)
{
    setMode (undulor::panMode); // "Free" by default
    auto& rate = panel.rateKnob();
    auto& division = panel.divisionKnob();
    EXPECT_TRUE (rate.isVisible());
    EXPECT_FALSE (division.isVisible());
    EXPECT_EQ (rate.getBounds(), division.getBounds());

    auto& sync = panel.syncSelector();
    sync.mouseDown (velmor::test::mouseEvent (sync, sync.getSegmentBounds (1).getCentre().toFloat()));
    EXPECT_FLOAT_EQ (get ("panSync"), 1.0f);
    EXPECT_FALSE (rate.isVisible());
    EXPECT_TRUE (division.isVisible());

    sync.mouseDown (velmor::test::mouseEvent (sync, sync.getSegmentBounds (0).getCentre().toFloat()));
    EXPECT_TRUE (rate.isVisible());
    EXPECT_FALSE (division.isVisible());
}

TEST_F (ModeAttachment, DepthReadsAndParsesInTheModesUnit)
{
    struct Case
    {
        int mode;
        double percent;
        const char* shown;
    };

    const Case shownCases[] = {
        { undulor::pitchMode, 50.0,
          "\xc2\xb1"
          "50 cents" },
        { undulor::pitchMode, 0.0,
          "\xc2\xb1"
          "0 cents" },
        { undulor::pitchMode, 100.0,
          "\xc2\xb1"
          "100 cents" },
        { undulor::phaseMode, 50.0,
          "\xc2\xb1"
          "5.0 ms" },
        { undulor::phaseMode, 100.0,
          "\xc2\xb1"
          "10.0 ms" },
        { undulor::phaseMode, 25.0,
          "\xc2\xb1"
          "2.5 ms" },
        { undulor::volumeMode, 50.0, "50 %" },
        { undulor::panMode, 49.6, "50 %" },
    };

    auto& depth = panel.depthKnob();

    // Formatting depends on the mode, so the mode is set before the text is asked for; the knob's
    // value itself is not changed. Full depth is 100 cents or 10 ms, so 25 in Phase mode reads 2.5
    // ms, and Pan's 49.6 is rounded to 50.
    for (const auto& c : shownCases)
    {
        setMode (c.mode);
        EXPECT_EQ (depth.getTextFromValue (c.percent), juce::String::fromUTF8 (c.shown)) << "mode " << c.mode;
    }

    struct Typed
    {
        int mode;
        const char* text;
        float storedPercent;
    };

    // Typed into the knob's text box: the value reaches the mode's depth parameter.
    const Typed typedCases[] = {
        { undulor::pitchMode, "12 cents", 12.0f },
        { undulor::pitchMode,
          "\xc2\xb1"
          "75",
          75.0f },
        { undulor::phaseMode, "2,5", 25.0f },
        { undulor::phaseMode, "1.5 ms", 15.0f },
        { undulor::phaseMode, "30", 100.0f }, // 300 % is limited to the range
        { undulor::volumeMode,
          "\xe2\x88\x92"
          "30",
          0.0f }, // a negative depth is limited to none
        { undulor::volumeMode, "-40 %", 0.0f },
        { undulor::panMode, "abc", 60.0f }, // not a depth: the held one stays
    };

    for (const auto& c : typedCases)
    {
        SCOPED_TRACE (juce::String ("mode ") + juce::String (c.mode) + ", typed " + juce::String::fromUTF8 (c.text));
        setMode (c.mode);
        // 60 differs from the result of each accepted text below, so an ignored text cannot pass
        // as an accepted one.
        set (UndulorProcessor::paramId (c.mode, "Depth"), 60.0f);
        // The synchronous notification runs the knob's parsing at once, without opening a text
        // editor, so the parameter can be read on the next line.
        textBoxOf (depth).setText (juce::String::fromUTF8 (c.text), juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (get (UndulorProcessor::paramId (c.mode, "Depth")), c.storedPercent);
    }

    setMode (undulor::phaseMode);
    set ("phaseDepth", 25.0f);
    EXPECT_EQ (textBoxOf (depth).getText(), juce::String::fromUTF8 ("\xc2\xb1"
                                                                    "2.5 ms"));
}

// In Pitch mode a cycle may last at most one second. A slower choice moves on to the first later
// division that fits: at 60 BPM "1/2" lasts two seconds, so index 5 becomes 8, which lasts one.
// The search goes forward only, so at 80 BPM "1/4 D" (1.125 s) goes to "1/4" (0.75 s) and not back
// to "1/2 T".
TEST_F (ModeAttachment, PitchDivisionFloorCorrectsTheUsersChoiceOnly)
{
    struct Case
    {
        int mode;
        double bpm;
        int chosen;
        int expected;
    };

    const Case cases[] = {
        { undulor::pitchMode, 60.0, 5, 8 },   // "1/2" -> "1/4"
        { undulor::pitchMode, 60.0, 9, 9 },   // already faster than once a second
        { undulor::pitchMode, 30.0, 1, 11 },  // everything before "1/8" -> "1/8"
        { undulor::pitchMode, 30.0, 10, 11 }, // "1/8 D" -> "1/8"
        { undulor::pitchMode, 30.0, 12, 12 },
        { undulor::pitchMode, 80.0, 7, 8 },  // "1/4 D" -> "1/4", although "1/2 T" would do
        { undulor::pitchMode, 80.0, 6, 6 },  // "1/2 T" lasts exactly one second
        { undulor::pitchMode, 120.0, 3, 5 }, // "1 bar" -> "1/2"
        { undulor::pitchMode, 120.0, 4, 5 },
        { undulor::volumeMode, 60.0, 5, 5 }, // other modes have no floor
    };

    auto& screenWindow = putOnScreen();
    auto& division = panel.divisionKnob();

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("mode " + juce::String (c.mode) + ", " + juce::String (c.bpm) + " BPM, division " +
                      juce::String (c.chosen));
        const auto id = UndulorProcessor::paramId (c.mode, "Division");
        processor.hostBpm.store (c.bpm);
        set (UndulorProcessor::paramId (c.mode, "Sync"), 1.0f);
        setMode (c.mode);
        ASSERT_TRUE (division.isVisible());

        // One wheel step up with the pointer on the knob, from the division before the chosen one.
        screenWindow.moveMouseTo ({ 2.0f, 2.0f });
        // This write is not a gesture and is not corrected, even when it is below the floor. In
        // the first case index 4 is set, the wheel step makes it 5 and the correction makes it 8.
        // A case needs chosen to be at least 1 for this value to stay in range.
        set (id, (float) (c.chosen - 1));
        screenWindow.wheelUp (screenWindow.centreOf (division));

        EXPECT_FLOAT_EQ (get (id), (float) c.expected);
        EXPECT_DOUBLE_EQ (division.getValue(), (double) c.expected);
    }
}

// At 30 BPM a quarter note lasts two seconds, so the floor is index 11. Each gesture aims at a
// slower division and must end exactly there.
TEST_F (ModeAttachment, PitchDivisionFloorCorrectsEveryGestureAtTheKnob)
{
    enum class Gesture
    {
        drag,
        typedText,
        doubleClick
    };

    auto& screenWindow = putOnScreen();
    auto& division = panel.divisionKnob();
    processor.hostBpm.store (30.0);
    set ("pitchSync", 1.0f);
    setMode (undulor::pitchMode);
    ASSERT_TRUE (division.isVisible());

    for (const auto gesture : { Gesture::drag, Gesture::typedText, Gesture::doubleClick })
    {
        SCOPED_TRACE ((int) gesture);
        // Without this reset, the 11 left by one gesture would let the next one pass without doing
        // anything.
        set ("pitchDivision", 0.0f);
        const auto centre = screenWindow.centreOf (division);

        switch (gesture)
        {
            case Gesture::drag: // a short drag up from "8 bars" lands before "1/8"
                // Screen y grows downwards, so -20 moves up. A longer drag might land beyond index
                // 11, where no correction is needed, and would not test the floor.
                screenWindow.drag (centre, centre.translated (0.0f, -20.0f));
                break;
            case Gesture::typedText:
                textBoxOf (division).setText ("1/2", juce::sendNotificationSync);
                break;
            case Gesture::doubleClick: // back to the default, "1/4"
                screenWindow.click (centre);
                screenWindow.click (centre);
                break;
        }

        EXPECT_FLOAT_EQ (get ("pitchDivision"), 11.0f); // "1/8": once a second at 30 BPM
        EXPECT_DOUBLE_EQ (division.getValue(), 11.0);
    }
}

TEST_F (ModeAttachment, PitchDivisionFloorLeavesAutomationAlone)
{
    auto& screenWindow = putOnScreen();
    auto& division = panel.divisionKnob();
    processor.hostBpm.store (60.0);
    set ("pitchSync", 1.0f);
    setMode (undulor::pitchMode);
    ASSERT_TRUE (division.isVisible());

    // The pointer rests elsewhere in the window, or on the knob itself without a gesture, while the
    // host moves the division. The knob shows what the parameter holds, corrected or not.
    for (auto* restingOn : std::initializer_list<juce::Component*> { &panel.scopeView(), &division })
    {
        SCOPED_TRACE (restingOn->getComponentID());
        screenWindow.moveMouseTo (screenWindow.centreOf (*restingOn));
        ASSERT_EQ (division.isMouseOverOrDragging (true), restingOn == &division);

        // At 60 BPM the floor is index 8, so all four values would be moved if the correction ran.
        for (const int chosen : { 0, 3, 5, 7 })
        {
            set ("pitchDivision", (float) chosen);
            EXPECT_FLOAT_EQ (get ("pitchDivision"), (float) chosen);
            EXPECT_DOUBLE_EQ (division.getValue(), (double) chosen);
            EXPECT_EQ (textBoxOf (division).getText(),
                       processor.apvts.getParameter ("pitchDivision")->getCurrentValueAsText());
        }
    }

    // A mode change brings Pitch's stored division into the knob without correcting it either.
    setMode (undulor::volumeMode);
    setMode (undulor::pitchMode);
    EXPECT_FLOAT_EQ (get ("pitchDivision"), 7.0f);
    EXPECT_DOUBLE_EQ (division.getValue(), 7.0);
}

// A pressed button alone is not a change by the user: neither the host's writes during the hold
// nor the release may trigger the correction.
TEST_F (ModeAttachment, DivisionKnobHeldStillShowsWhatTheHostSets)
{
    auto& screenWindow = putOnScreen();
    auto& division = panel.divisionKnob();
    auto* parameter = processor.apvts.getParameter ("pitchDivision");
    processor.hostBpm.store (60.0); // the floor is "1/4" (index 8)
    set ("pitchSync", 1.0f);
    setMode (undulor::pitchMode);
    set ("pitchDivision", 8.0f);
    ASSERT_TRUE (division.isVisible());

    const auto centre = screenWindow.centreOf (division);
    screenWindow.press (centre);
    ASSERT_TRUE (division.isMouseButtonDown());

    // The host moves the division below the floor while the button is held without moving.
    for (const int chosen : { 3, 0, 5, 7 })
    {
        SCOPED_TRACE (undulor::divisions[(size_t) chosen].name);
        set ("pitchDivision", (float) chosen);
        EXPECT_FLOAT_EQ (get ("pitchDivision"), (float) chosen);
        EXPECT_DOUBLE_EQ (division.getValue(), (double) chosen);
        EXPECT_EQ (textBoxOf (division).getText(), parameter->getCurrentValueAsText());
    }

    screenWindow.release (centre);
    EXPECT_FLOAT_EQ (get ("pitchDivision"), 7.0f);
    EXPECT_DOUBLE_EQ (division.getValue(), 7.0);
    EXPECT_EQ (textBoxOf (division).getText(), "1/4 D");

    // The user's own change afterwards still meets the floor: one wheel step from "1/4 D" gives "1/4".
    set ("pitchDivision", 3.0f);
    screenWindow.wheelUp (centre);
    // The wheel step from 3 leads to 4, which is still too slow, so the knob ends on 8.
    EXPECT_FLOAT_EQ (get ("pitchDivision"), 8.0f);
    EXPECT_EQ (textBoxOf (division).getText(), "1/4");
}

TEST_F (ModeAttachment, LockedWidthExplainsItselfAtOnceAndKeepsItsValue)
{
    auto& screenWindow = putOnScreen();
    setMode (undulor::volumeMode);
    // 30 is not the default of 50, so a click that reset the knob would be noticed as well as a
    // wheel step that moved it.
    set ("volumeWidth", 30.0f);
    auto& width = panel.widthKnob();
    ASSERT_TRUE (width.isLocked());

    // The whole knob explains itself: the dial and the value text below it.
    for (auto* clicked : std::initializer_list<juce::Component*> { &width, &textBoxOf (width) })
    {
        SCOPED_TRACE (clicked == &width ? "dial" : "value text");
        const auto at = screenWindow.centreOf (*clicked);
        screenWindow.click (at);
        screenWindow.wheelUp (at);

        EXPECT_FLOAT_EQ (get ("volumeWidth"), 30.0f);
        // The panel may have no tip window until the first tip is needed, so null is accepted here
        // but not after the messages have run.
        auto* shown = panel.tooltipWindow();
        EXPECT_TRUE (shown == nullptr || ! shown->isVisible()); // posted, not shown from inside the handler

        dispatchPendingMessages();
        auto* tips = panel.tooltipWindow();
        ASSERT_NE (tips, nullptr);
        EXPECT_TRUE (tips->isVisible());
        const auto inPanel = panel.panel.getLocalPoint (screen.get(), at).roundToInt();
        EXPECT_EQ (tips->getBounds(), expectedTipBounds (lockedWidthHint, inPanel));

        // The next round expects no visible tip right after its click, so this one must be gone
        // first.
        tips->hideTip();
    }
}

TEST_F (ModeAttachment, DisabledWaveformExplainsItselfAtOnceAndSelectsNothing)
{
    auto& screenWindow = putOnScreen();
    // Triangle is allowed in Phase mode, so the stored waveform is also the one in effect, and a
    // different value after the press would be the press's doing.
    set ("phaseWaveform", (float) undulor::triangleWave);
    setMode (undulor::phaseMode);

    // The press goes straight to the selector; the pointer itself rests in the window (the stand-in
    // window cannot show the selector's pointing-hand cursor).
    screenWindow.moveMouseTo (screenWindow.centreOf (panel.scopeView()));
    auto& waveforms = panel.waveformSelector();
    const auto segment = waveforms.getSegmentBounds (undulor::pwmWave).getCentre().toFloat();
    waveforms.mouseDown (velmor::test::mouseEvent (waveforms, segment));

    EXPECT_FLOAT_EQ (get ("phaseWaveform"), (float) undulor::triangleWave);
    auto* shown = panel.tooltipWindow();
    EXPECT_TRUE (shown == nullptr || ! shown->isVisible());
    dispatchPendingMessages();

    auto* tips = panel.tooltipWindow();
    ASSERT_NE (tips, nullptr);
    EXPECT_TRUE (tips->isVisible());
    const auto inPanel = panel.panel.getLocalPoint (&waveforms, segment).roundToInt();
    EXPECT_EQ (tips->getBounds(), expectedTipBounds (abruptWaveformHint, inPanel));
    // The two hints must differ in height, or the bounds check above could not tell which of them
    // is shown.
    EXPECT_NE (expectedTipBounds (abruptWaveformHint, inPanel).getHeight(),
               expectedTipBounds (lockedWidthHint, inPanel).getHeight());
}

TEST_F (ModeAttachment, APostedTipDoesNothingOnceTheEditorIsGone)
{
    setMode (undulor::volumeMode);
    auto& width = panel.widthKnob();
    ASSERT_TRUE (width.isLocked());

    // Empties the queue, so that the tip posted by the press below is not waiting behind older
    // messages.
    dispatchPendingMessages();
    width.mouseDown (velmor::test::mouseEvent (width, { 10.0f, 10.0f }));
    // From here on width refers to a destroyed component and must not be used. Nothing is
    // dispatched between the press and this line, so the tip is still queued.
    editor.reset();

    // The posted tip is still queued and runs against a destroyed panel: it must do nothing (the
    // sanitizer configuration sees any touch of the freed panel).
    EXPECT_TRUE (juce::dispatchNextMessageOnSystemQueue (true));
    // The check above expects a message to have been waiting, which shows that the tip outlived
    // the editor; this runs whatever else is left.
    dispatchPendingMessages();
}
} // namespace
