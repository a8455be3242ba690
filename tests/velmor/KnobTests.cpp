/*
 * Tests what Knob adds to a slider: a locked state, a hover highlight, and a flag telling the
 * user's changes from others. The fixture puts a knob inside a parent that carries the look and
 * feel and counts repaints, and the tests call the mouse handlers directly. Locking has to reach
 * several places at once: the text box, its colour, the cursor, the highlight, and the routing of
 * presses and wheel turns to onLockedClick. Label pointers are looked up again after a change,
 * since the slider may replace its text box.
 */
#include "KitTestSupport.h"
#include "velmor/Knob.h"
#include "velmor/LookAndFeel.h"

#include <gtest/gtest.h>

namespace velmor
{
namespace
{
using test::mouseEvent;

// A knob at 0.5 in a range of 0 to 1, so that it can move either way. The look and feel is
// declared before the components and so outlives them.
struct KnobFixture : ::testing::Test
{
    KnobFixture()
    {
        parent.setLookAndFeel (&lookAndFeel);
        parent.setBounds (0, 0, 200, 200);
        // Components start hidden, and a hidden one discards repaints before they reach the
        // counter.
        parent.setVisible (true);
        parent.addAndMakeVisible (knob);
        knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 110, 24);
        knob.setRange (0.0, 1.0);
        knob.setValue (0.5, juce::dontSendNotification);
        knob.setBounds (0, 0, 120, 120);
        parent.setCachedComponentImage (repaints); // the parent owns it from here
    }

    ~KnobFixture() override
    {
        // This deletes the counter, so repaints must not be used afterwards.
        parent.setCachedComponentImage (nullptr);
        parent.removeAllChildren();
        parent.setLookAndFeel (nullptr);
    }

    // Finds the label the slider made for its value, or null if it has none. Call it again after
    // locking or changing the look and feel, as an older pointer may refer to a deleted label.
    juce::Label* textBox()
    {
        for (auto* child : knob.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return label;

        return nullptr;
    }

    // Ends because the fade stops its own timer on reaching its target.
    void fadeFully()
    {
        while (knob.hover.isTimerRunning())
            knob.hover.timerCallback();
    }

    // The middle of the dial: the text box takes 24 of the 120 pixels of height, leaving 96, and
    // half of that is 48.
    juce::Point<float> centre { 60.0f, 48.0f };
    LookAndFeel lookAndFeel;
    juce::Component parent;
    Knob knob;
    test::RepaintCounter* repaints = new test::RepaintCounter();
};

TEST_F (KnobFixture, LockingAndUnlockingSwitchEditingTextColourAndCursor)
{
    struct State
    {
        bool locked;
        bool editable;
        juce::Colour text;
        juce::MouseCursor::StandardCursorType cursor;
    };

    // The order matters: the knob starts unlocked, so locking comes first and the second row then
    // shows that unlocking restores everything.
    const State states[] = {
        { true, false, Palette::muted, juce::MouseCursor::NormalCursor },
        { false, true, Palette::strong, juce::MouseCursor::ParentCursor },
    };

    ASSERT_NE (textBox(), nullptr);
    ASSERT_TRUE (textBox()->isEditable());

    for (const auto& s : states)
    {
        knob.setLocked (s.locked);
        EXPECT_EQ (knob.isLocked(), s.locked);
        EXPECT_EQ (knob.isTextBoxEditable(), s.editable);
        ASSERT_NE (textBox(), nullptr);
        EXPECT_EQ (textBox()->isEditable(), s.editable);
        EXPECT_EQ (knob.findColour (juce::Slider::textBoxTextColourId), s.text);
        // The label holds its own text colour, so the slider's colour has to be passed on to it as
        // well.
        EXPECT_EQ (textBox()->findColour (juce::Label::textColourId), s.text);
        EXPECT_TRUE (knob.getMouseCursor() == s.cursor) << "locked " << s.locked;
    }
}

TEST_F (KnobFixture, UnlockingADisabledKnobLeavesItsTextBoxReadOnly)
{
    knob.setLocked (true);
    knob.setEnabled (false);
    // The lock is gone but the knob is still disabled, and either one is enough to keep the text
    // read-only. Enabling it below then brings editing back without another call to setLocked.
    knob.setLocked (false);
    ASSERT_NE (textBox(), nullptr);
    EXPECT_FALSE (textBox()->isEditable());

    knob.setEnabled (true);
    EXPECT_TRUE (textBox()->isEditable());
}

TEST_F (KnobFixture, ALockedKnobsValueTextHandsClicksToTheKnob)
{
    // What a click at the text's centre reaches, through the knob's own hit-testing.
    const auto clickTargetOnText = [this]
    {
        // The box's bounds are already in the knob's coordinates, which is what getComponentAt
        // expects.
        auto* box = textBox();
        return box == nullptr ? nullptr : knob.getComponentAt (box->getBounds().getCentre());
    };

    ASSERT_EQ (clickTargetOnText(), textBox()); // unlocked: the text takes its own clicks (editing)

    knob.setLocked (true);
    EXPECT_EQ (clickTargetOnText(), &knob);

    // A new look and feel makes a new text box; it must pass clicks too.
    LookAndFeel other;
    parent.setLookAndFeel (&other);
    EXPECT_EQ (clickTargetOnText(), &knob);
    // The local look and feel is destroyed when this test ends, before the fixture's parent, so
    // the parent must be given its own back.
    parent.setLookAndFeel (&lookAndFeel);

    knob.setLocked (false);
    EXPECT_EQ (clickTargetOnText(), textBox());
}

TEST_F (KnobFixture, RepeatedSetLockedChangesNothing)
{
    knob.setLocked (true);
    const auto* box = textBox();
    // The counts are compared with each other and not with fixed numbers, since one change of
    // state may cause several repaints.
    const int repaintsAfterFirst = repaints->count;
    EXPECT_GT (repaintsAfterFirst, 0);

    knob.setLocked (true);
    EXPECT_EQ (repaints->count, repaintsAfterFirst);
    EXPECT_EQ (textBox(), box) << "the text box was rebuilt";

    knob.setLocked (false);
    const int repaintsAfterUnlock = repaints->count;
    EXPECT_GT (repaintsAfterUnlock, repaintsAfterFirst);
    knob.setLocked (false);
    EXPECT_EQ (repaints->count, repaintsAfterUnlock);
}

TEST_F (KnobFixture, LockingDropsTheHighlightAtOnce)
{
    knob.mouseEnter (mouseEvent (knob, centre));
    // Stops short of a full reset by hand: some highlight must be showing for the lock to remove.
    for (int i = 0; i < 5; ++i)
        knob.hover.timerCallback();
    ASSERT_GT (knob.hover.amount, 0.0f);

    knob.setLocked (true);
    // Zero without a further tick, unlike the fade-out after the pointer leaves.
    EXPECT_EQ (knob.hover.amount, 0.0f);
    EXPECT_FALSE (knob.hover.hovered);
    EXPECT_FALSE (knob.hover.isTimerRunning());

    // A locked knob under the pointer never lights up.
    knob.mouseEnter (mouseEvent (knob, centre));
    EXPECT_FALSE (knob.hover.hovered);
    EXPECT_FALSE (knob.hover.isTimerRunning());
}

TEST_F (KnobFixture, LockedKnobHandsPressesAndWheelTurnsToTheCallback)
{
    struct Case
    {
        const char* name;
        bool locked;
        bool withCallback;
    };

    const Case cases[] = {
        { "unlocked", false, true },
        { "locked", true, true },
        { "locked without callback", true, false },
    };

    struct Action
    {
        const char* name;
        std::function<void (Knob&)> perform;
        // The whole press, drag and release counts as one call. A double-click adds none, because
        // JUCE sends it in addition to the ordinary presses, which have already made theirs.
        int callsWhenLocked;
    };

    const Action actions[] = {
        { "wheel",
          [] (Knob& k) {
              k.mouseWheelMove (mouseEvent (k, { 60.0f, 48.0f }), test::wheelUp());
          },
          1 },
        { "press and drag",
          [] (Knob& k)
          {
              k.mouseDown (mouseEvent (k, { 60.0f, 48.0f }));
              k.mouseDrag (test::dragEvent (k, { 60.0f, 48.0f }, { 60.0f, 8.0f }));
              k.mouseUp (mouseEvent (k, { 60.0f, 8.0f }));
          },
          1 },
        { "double-click",
          [] (Knob& k)
          {
              // The return value must differ from the starting 0.5, or a working double-click
              // would look like no change.
              k.setDoubleClickReturnValue (true, 0.0);
              k.mouseDoubleClick (mouseEvent (k, { 60.0f, 48.0f }, {}, 2));
          },
          0 },
    };

    for (const auto& c : cases)
    {
        for (const auto& action : actions)
        {
            int calls = 0;
            knob.setLocked (c.locked);
            // Each action starts from 0.5 again, so that the final check sees this action's effect
            // alone.
            knob.setValue (0.5, juce::dontSendNotification);
            // The previous round's callback refers to a calls variable that no longer exists, so
            // it is dropped before the next action.
            knob.onLockedClick = nullptr;

            if (c.withCallback)
                knob.onLockedClick = [&calls] (const juce::MouseEvent&) { ++calls; };

            action.perform (knob);

            EXPECT_EQ (calls, c.locked && c.withCallback ? action.callsWhenLocked : 0) << c.name << ", " << action.name;
            // The value must move exactly when the knob is unlocked. A locked knob without a
            // callback swallows the action too.
            EXPECT_EQ (knob.getValue() != 0.5, ! c.locked) << c.name << ", " << action.name;
        }
    }
}

// What the owner learns in its value-change callback: whether the user made the change at the knob.
TEST_F (KnobFixture, TellsTheUsersChangesFromValuesSetElsewhere)
{
    struct Action
    {
        const char* name;
        std::function<void (Knob&)> perform;
        bool byUser;
    };

    const Action actions[] = {
        { "wheel",
          [] (Knob& k) {
              k.mouseWheelMove (mouseEvent (k, { 60.0f, 48.0f }), test::wheelUp());
          },
          true },
        { "drag",
          [] (Knob& k)
          {
              k.mouseDown (mouseEvent (k, { 60.0f, 48.0f }));
              k.mouseDrag (test::dragEvent (k, { 60.0f, 48.0f }, { 60.0f, 8.0f }));
              k.mouseUp (mouseEvent (k, { 60.0f, 8.0f }));
          },
          true },
        { "double-click",
          [] (Knob& k)
          {
              k.setDoubleClickReturnValue (true, 0.0);
              k.mouseDoubleClick (mouseEvent (k, { 60.0f, 48.0f }, {}, 2));
          },
          true },
        { "typed text",
          [] (Knob& k)
          {
              // Setting the label's text with a notification takes the same path to the slider as
              // a finished edit.
              for (auto* child : k.getChildren())
                  if (auto* label = dynamic_cast<juce::Label*> (child))
                      label->setText ("0.25", juce::sendNotificationSync);
          },
          true },
        { "set from elsewhere", [] (Knob& k) { k.setValue (0.9, juce::sendNotificationSync); }, false },
        { "set from elsewhere while the button is held still",
          [] (Knob& k)
          {
              k.mouseDown (mouseEvent (k, { 60.0f, 48.0f }));
              // A held button alone does not make a change the user's: no drag has happened, so
              // the new value came from elsewhere.
              k.setValue (0.9, juce::sendNotificationSync);
              k.mouseUp (mouseEvent (k, { 60.0f, 48.0f }));
          },
          false },
    };

    for (const auto& action : actions)
    {
        SCOPED_TRACE (action.name);
        // Sends nothing, which also matters because the last round's callback is still attached
        // and refers to a vector that is gone.
        knob.setValue (0.5, juce::dontSendNotification);
        std::vector<bool> seen;
        // The flag is read inside the callback, as an owner would, because it is down again once
        // the action is over. A drag may report more than once, hence a list.
        knob.onValueChange = [this, &seen] { seen.push_back (knob.isChangedByUser()); };

        action.perform (knob);

        // Without this, an action that changed nothing would pass the loop below with no checks
        // made.
        ASSERT_FALSE (seen.empty()) << "the value changed";
        for (const bool byUser : seen)
            EXPECT_EQ (byUser, action.byUser);
        EXPECT_FALSE (knob.isChangedByUser()) << "nothing under way afterwards";
    }

    // Drops the last round's callback, whose vector has gone out of scope, before the fixture is
    // taken down.
    knob.onValueChange = nullptr;
}

TEST_F (KnobFixture, DragReleasedOutsideFadesOut)
{
    knob.mouseEnter (mouseEvent (knob, centre));
    knob.mouseDown (mouseEvent (knob, centre));
    fadeFully();
    ASSERT_EQ (knob.hover.amount, 1.0f);

    // 40 pixels above the knob's top edge, so the release cannot count as being over it.
    const juce::Point<float> outside { 60.0f, -40.0f };
    knob.mouseDrag (test::dragEvent (knob, centre, outside));
    EXPECT_GT (knob.getValue(), 0.5);
    EXPECT_TRUE (knob.hover.hovered) << "the highlight stays during the drag";

    // No mouseExit is sent here, so the release itself has to notice that the pointer is outside
    // and end the highlight.
    knob.mouseUp (mouseEvent (knob, outside));
    EXPECT_FALSE (knob.hover.hovered);
    EXPECT_TRUE (knob.hover.isTimerRunning());
    fadeFully();
    EXPECT_EQ (knob.hover.amount, 0.0f);
}

TEST_F (KnobFixture, HoverFadeRepaintsTheKnob)
{
    knob.mouseEnter (mouseEvent (knob, centre));
    // Taken after the enter event, so that only the repaint caused by the tick is counted. It
    // arrives at the parent's counter because a child's repaint passes up through its parent.
    const int before = repaints->count;
    knob.hover.timerCallback();
    EXPECT_GT (repaints->count, before);
}
} // namespace
} // namespace velmor
