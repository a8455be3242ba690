/*
 * Drives the text field that a double-click on the scope's length label opens, and checks what
 * ends up in the processor. Each length lives in two places, the processor's `scopeMs` array and a
 * state property, so many tests read back both. The usual path is to set a length, open the field,
 * replace its text, close it in one of several ways and let the message loop run, since closing
 * only hides the field and a queued message destroys it. An editor pointer is therefore good only
 * until messages are dispatched. The parsing and limiting functions are also tested directly,
 * without a view.
 */
#include "plugin/scope/ScopeWindow.h"
#include "tests/plugin/EditorTestSupport.h"
#include "tests/plugin/ScopeTestSupport.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <tuple>

namespace
{
using namespace undulor::test;
using velmor::test::dispatchPendingMessages;
using velmor::test::mouseEvent;

// Lies inside every mode's range, so limiting never alters it, and no typed case expects it:
// reading it back means nothing was stored.
constexpr float untouched = 777.0f;

class DurationEditor : public ScopeFixture
{
protected:
    ScopeViewInspector inspect()
    {
        // Built anew on each call because a test may replace `view`; a kept inspector would refer
        // to the destroyed one.
        return ScopeViewInspector (*view);
    }

    /** Sets a mode's length in the state and in the processor, as a restored state would. */
    void setLength (int mode, float ms)
    {
        processor.apvts.state.setProperty (UndulorProcessor::scopeMsPropertyId (mode), (double) ms, nullptr);
        processor.scopeMs[(size_t) mode].store (ms);
    }

    float storedLength (int mode)
    {
        return (float) (double) processor.apvts.state.getProperty (UndulorProcessor::scopeMsPropertyId (mode));
    }

    /** A double-click at `position`, after a paint has placed the label. */
    void doubleClickAt (juce::Point<float> position)
    {
        // The label's bounds come from painting, so a click without a paint would be tested
        // against an old position or none.
        paint();
        view->mouseDoubleClick (mouseEvent (*view, position, {}, 2));
    }

    juce::TextEditor* open()
    {
        // Needed although doubleClickAt paints as well: the label's centre is worked out before
        // that call begins, and must already fit the current mode and length.
        paint();
        doubleClickAt (inspect().durationBounds().getCentre());
        // Null when no field opened, so callers assert on the result before using it.
        return inspect().durationEditor();
    }

    /** Replaces the selected text as typing does. */
    static void type (juce::TextEditor& editor, const juce::String& text)
    {
        // With everything selected the insertion replaces the shown text, and an empty string
        // leaves the field empty.
        editor.selectAll();
        editor.insertTextAtCaret (text);
    }

    static void press (juce::TextEditor& editor, int keyCode)
    {
        // The field's Return and Escape callbacks arrive through the message loop, so the key has
        // no effect until messages are dispatched. Afterwards `editor` may already be destroyed.
        editor.keyPressed (juce::KeyPress (keyCode));
        dispatchPendingMessages();
    }
};

TEST_F (DurationEditor, OpensOverTheLabelStyledPrefilledAndFocused)
{
    // Keyboard focus needs a component that is on screen, so the window must exist before the
    // field opens.
    OnScreen window (*view);
    setMode (undulor::pitchMode);
    setLength (undulor::pitchMode, 1250.0f);

    auto* editor = open();
    ASSERT_NE (editor, nullptr);

    const auto label = inspect().durationBounds();
    EXPECT_EQ (editor->getParentComponent(), view.get());
    // The field is flush with the view's right edge, where the label ends too: 560 + 80 = 640.
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (560, 0, 80, 18));
    EXPECT_FLOAT_EQ (label.getRight(), 640.0f);
    EXPECT_EQ (inspect().editedMode(), undulor::pitchMode);

    EXPECT_EQ (editor->getText(), "1.25 s");
    // All six characters of "1.25 s" are selected, so the first key typed replaces the whole text.
    EXPECT_EQ (editor->getHighlightedRegion(), juce::Range<int> (0, 6));
    EXPECT_TRUE (editor->hasKeyboardFocus (true));
    EXPECT_TRUE (editor->isVisible());

    EXPECT_EQ (editor->getFont().getHeight(), 13.0f);
    EXPECT_EQ (editor->getJustificationType(), juce::Justification (juce::Justification::centredRight));
    EXPECT_EQ (editor->getLeftIndent(), 4);
    EXPECT_EQ (editor->getTopIndent(), 0);
    EXPECT_EQ (editor->getBorder(), juce::BorderSize<int> (0));
    EXPECT_EQ (editor->findColour (juce::TextEditor::backgroundColourId), velmor::Palette::surface);
    EXPECT_EQ (editor->findColour (juce::TextEditor::textColourId), velmor::Palette::strong);
    EXPECT_EQ (editor->findColour (juce::TextEditor::outlineColourId).getAlpha(), 0);
    EXPECT_EQ (editor->findColour (juce::TextEditor::focusedOutlineColourId).getAlpha(), 0);
    EXPECT_EQ (editor->findColour (juce::TextEditor::highlightColourId), juce::Colour (0x806f7078));
    EXPECT_EQ (editor->findColour (juce::TextEditor::highlightedTextColourId), velmor::Palette::strong);
    EXPECT_EQ (editor->findColour (juce::CaretComponent::caretColourId), velmor::Palette::strong);

    // The label itself is not drawn while the field covers it.
    EXPECT_EQ (countBright (paint(), { 560, 0, 80, 18 }), 0);
}

// One text typed into the field in a given mode, and the length in milliseconds that Return must
// leave behind.
struct TypedCase
{
    int mode;
    std::string typed;
    std::optional<float> expected; // empty: nothing changes
};

TEST_F (DurationEditor, ParsesUnitsAndDecimalCommasAndClampsPerMode)
{
    using undulor::panMode, undulor::phaseMode, undulor::pitchMode, undulor::volumeMode;
    // A number without a unit counts as milliseconds. Spaces are ignored even between digits, and
    // limiting follows parsing: "5." reads as 5 and becomes 20, while "3 s" reads as 3000 and
    // becomes 2000 in phase mode. The 400 nines are too large for a float and must still end at
    // the upper limit.
    const TypedCase cases[] = {
        { volumeMode, "1.5s", 1500.0f },
        { volumeMode, "1.5 s", 1500.0f },
        { volumeMode, "1,5 S", 1500.0f },
        { volumeMode, "250", 250.0f },
        { volumeMode, "250ms", 250.0f },
        { volumeMode, " 2 5 0 MS ", 250.0f },
        { volumeMode, ".5s", 500.0f },
        { volumeMode, "5.", 20.0f },
        { volumeMode, "5", 20.0f },
        { volumeMode, "0", 20.0f },
        { volumeMode, "99999", 10000.0f },
        { panMode, "99999", 10000.0f },
        { phaseMode, "99999", 2000.0f },
        { pitchMode, "99999", 2000.0f },
        { phaseMode, "3 s", 2000.0f },
        { panMode, std::string (400, '9'), 10000.0f },
        { volumeMode, "", std::nullopt },
        { volumeMode, "ms", std::nullopt },
        { volumeMode, "s", std::nullopt },
        { volumeMode, ".", std::nullopt },
        { volumeMode, "abc", std::nullopt },
        { volumeMode, "1.2.3", std::nullopt },
        { volumeMode, "-5", std::nullopt },
        { volumeMode, "1e3", std::nullopt },
        { volumeMode, "2 min", std::nullopt },
        { volumeMode, "1.5ss", std::nullopt },
        { volumeMode, "5\t", std::nullopt },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (undulor::modeNames[(size_t) c.mode]) + " \"" + c.typed + "\"");
        setMode (c.mode);
        // Resets both copies for each case, so a length left by the case before can't pass for
        // this one's result.
        setLength (c.mode, untouched);

        auto* editor = open();
        ASSERT_NE (editor, nullptr);
        type (*editor, juce::String (c.typed));
        press (*editor, juce::KeyPress::returnKey);

        const float expected = c.expected.value_or (untouched);
        EXPECT_FLOAT_EQ (processor.scopeMs[(size_t) c.mode].load(), expected);
        // The saved property must follow the live value; if only one were written, the length
        // would change on restoring.
        EXPECT_FLOAT_EQ (storedLength (c.mode), expected);
        // A rejected text closes the field just as an accepted one does. `editor` dangles from
        // here on.
        EXPECT_EQ (inspect().durationEditor(), nullptr) << "closed and destroyed";
    }
}

// The text functions on their own (the editor uses them as above): what no field would let through.
TEST (ScopeDurationText, ParsesOnlyLengthsAndLimitsEveryValueIntoTheModesRange)
{
    // These are raw results, before any limit: "007" gives 7 although no mode goes below 20.
    // Thousands of digits must neither fail nor wrap, and only ASCII digits and plain spaces are
    // accepted.
    const std::pair<juce::String, std::optional<float>> parsed[] = {
        { "0.25 S", 250.0f },
        { "007", 7.0f },
        { "1,", 1.0f },
        { "1" + juce::String::repeatedString ("0", 2000), std::numeric_limits<float>::infinity() },
        { "0." + juce::String::repeatedString ("0", 2000) + "1s", 0.0f },
        { juce::String::repeatedString ("0", 2000) + "5000", 5000.0f },
        { juce::String::fromUTF8 ("\xd9\xa3 s"), std::nullopt }, // an Arabic-Indic three
        { juce::String::fromUTF8 ("1\xc2\xa0s"), std::nullopt }, // a no-break space
        { "1\n", std::nullopt },
        { "+1", std::nullopt },
        { "nan", std::nullopt },
        { "inf", std::nullopt },
        { "1sms", std::nullopt },
    };

    for (const auto& [text, expected] : parsed)
    {
        const auto result = undulor::parseScopeDurationMs (text);
        // Stops here on a mismatch, because the comparisons below dereference both optionals.
        ASSERT_EQ (result.has_value(), expected.has_value()) << text.substring (0, 40);
        if (! expected.has_value())
            continue;

        // JUCE reads a number of more than a thousand digits as 1e17 rather than infinity: far
        // beyond every window all the same.
        if (std::isinf (*expected))
            EXPECT_GE (*result, 1.0e17f);
        else
            EXPECT_EQ (*result, *expected) << text.substring (0, 40);
    }

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each entry is a length, a mode and the limited result. Both ends of the range are inclusive,
    // and NaN becomes the lower limit. Mode numbers that don't exist, 7 and -2, must not index out
    // of bounds; 5000 passes unchanged there, though phase and pitch would cut it to 2000.
    const std::tuple<float, int, float> limited[] = {
        { 19.99f, undulor::volumeMode, 20.0f },
        { 20.0f, undulor::phaseMode, 20.0f },
        { 2000.5f, undulor::pitchMode, 2000.0f },
        { 2000.5f, undulor::panMode, 2000.5f },
        { inf, undulor::volumeMode, 10000.0f },
        { -inf, undulor::volumeMode, 20.0f },
        { nan, undulor::panMode, 20.0f },
        { 5000.0f, 7, 5000.0f },
        { 5000.0f, -2, 5000.0f },
        { 3000.0f, 2, 2000.0f },
    };

    for (const auto& [ms, mode, expected] : limited)
        EXPECT_FLOAT_EQ (undulor::limitScopeMs (ms, mode), expected) << ms << " in mode " << mode;
}

// The ways a user can leave the field. The first two reach it as keys, the others by taking the
// focus or the click elsewhere. Traces print the numeric value, so the order matters when reading
// a failure.
enum class Closing
{
    returnKey,
    escapeKey,
    focusToAnotherComponent,
    clickElsewhereInTheWindow
};

/** The scope on screen in a window that also holds a text field that takes the focus and a
    control that does not. */
struct ScopeInAWindow
{
    explicit ScopeInAWindow (ScopeView& view)
    {
        window.setSize (640, 300);
        window.addAndMakeVisible (view);
        window.addAndMakeVisible (otherField);
        window.addAndMakeVisible (otherControl);
        // Both extra components start at y = 200, below the 193-pixel scope, so a click on them
        // can't land on it.
        otherField.setBounds (0, 200, 100, 30);
        otherControl.setBounds (300, 200, 100, 90);
        onScreen = std::make_unique<OnScreen> (window);
    }

    // Takes the window off screen before its children are removed. The view belongs to the fixture
    // and outlives this object, so it must not stay attached to a window about to go.
    ~ScopeInAWindow()
    {
        onScreen.reset();
        window.removeAllChildren();
    }

    // The field may be destroyed by the time this returns, so callers must not use `editor` again.
    void close (juce::TextEditor& editor, Closing closing)
    {
        switch (closing)
        {
            case Closing::returnKey:
                editor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
                break;
            case Closing::escapeKey:
                editor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
                break;
            case Closing::focusToAnotherComponent:
                otherField.grabKeyboardFocus();
                break;
            case Closing::clickElsewhereInTheWindow:
                onScreen->click (onScreen->centreOf (otherControl));
                break;
        }

        dispatchPendingMessages();
    }

    juce::Component window;
    juce::TextEditor otherField;
    juce::Component otherControl;
    std::unique_ptr<OnScreen> onScreen;
};

TEST_F (DurationEditor, ReturnTheUnchangedTextStoresTheValueAsShown)
{
    // Return parses the text even when nobody typed: 1234 is shown as "1.23 s" and so becomes
    // 1230, and 249.6 is shown as "250 ms" and becomes 250.
    const std::pair<float, float> cases[] = { { 2000.0f, 2000.0f }, { 1234.0f, 1230.0f }, { 249.6f, 250.0f } };

    for (const auto& [length, stored] : cases)
    {
        setLength (undulor::volumeMode, length);
        auto* editor = open();
        ASSERT_NE (editor, nullptr);
        press (*editor, juce::KeyPress::returnKey);
        EXPECT_FLOAT_EQ (processor.scopeMs[0].load(), stored) << length;
    }
}

TEST_F (DurationEditor, LeavingAnUnchangedTextLeavesTheStoredLengthExactlyAsItWas)
{
    ScopeInAWindow scopeWindow (*view);

    // Each length is shown rounded ("1.23 s", "250 ms"); leaving the field without typing must not
    // turn it into the shown value.
    for (const float length : { 1234.0f, 249.6f, 2000.0f, 9999.0f })
    {
        for (const auto closing :
             { Closing::focusToAnotherComponent, Closing::clickElsewhereInTheWindow, Closing::escapeKey })
        {
            SCOPED_TRACE ("length " + juce::String (length) + ", closing " + juce::String ((int) closing));
            setLength (undulor::volumeMode, length);
            auto* editor = open();
            ASSERT_NE (editor, nullptr);
            // Without the focus there would be none to lose, and the closings that rely on losing
            // it would prove nothing.
            ASSERT_TRUE (editor->hasKeyboardFocus (true));

            scopeWindow.close (*editor, closing);
            EXPECT_EQ (inspect().durationEditor(), nullptr);
            // Compared exactly, without a float tolerance, since the stored value must not have
            // been rewritten at all.
            EXPECT_EQ (processor.scopeMs[0].load(), length);
            EXPECT_EQ (storedLength (undulor::volumeMode), length);
        }
    }
}

TEST_F (DurationEditor, ReturnFocusLossAndAClickElsewhereApplyEscapeCancels)
{
    ScopeInAWindow scopeWindow (*view);

    const std::pair<Closing, bool> cases[] = { { Closing::returnKey, true },
                                               { Closing::escapeKey, false },
                                               { Closing::focusToAnotherComponent, true },
                                               { Closing::clickElsewhereInTheWindow, true } };

    for (const auto& [closing, applies] : cases)
    {
        SCOPED_TRACE ((int) closing);
        setLength (undulor::volumeMode, untouched);
        auto* editor = open();
        ASSERT_NE (editor, nullptr);
        ASSERT_TRUE (editor->hasKeyboardFocus (true));
        type (*editor, "3 s");

        scopeWindow.close (*editor, closing);
        EXPECT_FLOAT_EQ (processor.scopeMs[0].load(), applies ? 3000.0f : untouched);
        EXPECT_EQ (inspect().durationEditor(), nullptr);
    }

    // A click on the scope outside the field applies it too; one inside the field does not.
    setLength (undulor::volumeMode, untouched);
    auto* editor = open();
    ASSERT_NE (editor, nullptr);
    type (*editor, "4 s");
    scopeWindow.onScreen->click ({ 100.0f, 100.0f });
    dispatchPendingMessages();
    EXPECT_FLOAT_EQ (processor.scopeMs[0].load(), 4000.0f);

    // A text typed again as it was shown is unchanged when the field is left; another one applies,
    // rounded as typed.
    setLength (undulor::volumeMode, 1234.0f);
    // The earlier field is gone after the click, so the pointer has to be fetched again.
    editor = open();
    ASSERT_NE (editor, nullptr);
    type (*editor, "1.23 s");
    scopeWindow.close (*editor, Closing::clickElsewhereInTheWindow);
    EXPECT_EQ (processor.scopeMs[0].load(), 1234.0f);

    editor = open();
    ASSERT_NE (editor, nullptr);
    // Return stores what the text says, 1.23 × 1000 = 1230, replacing the 1234 that the click
    // above left alone.
    type (*editor, "1.23s");
    scopeWindow.close (*editor, Closing::returnKey);
    EXPECT_FLOAT_EQ (processor.scopeMs[0].load(), 1230.0f);
}

TEST_F (DurationEditor, TheLengthSurvivesSavingAndRestoring)
{
    auto* editor = open();
    ASSERT_NE (editor, nullptr);
    type (*editor, "7,5 s");
    press (*editor, juce::KeyPress::returnKey);

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    // A second processor starts with default lengths, so 7500 can only have come from the saved
    // block.
    UndulorProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_FLOAT_EQ (restored.scopeMs[0].load(), 7500.0f);
    // The property name is spelled out because saved states contain it: renaming it would lose the
    // lengths in them.
    EXPECT_DOUBLE_EQ ((double) restored.apvts.state.getProperty ("volumeScopeMs"), 7500.0);
    EXPECT_FLOAT_EQ (restored.scopeMs[1].load(), UndulorProcessor::defaultScopeMs[1]);
}

TEST_F (DurationEditor, DoubleClicksOutsideTheLabelOrWhileAnEditorAwaitsDestructionDoNothing)
{
    paint();
    const auto label = inspect().durationBounds();

    // The label's right and bottom edges are exclusive: it is 18 high and ends at x = 640, so y =
    // 18 and x = 640 both miss. The second point is half a pixel left of it.
    for (const auto outside : { juce::Point<float> { 300.0f, 100.0f },
                                { label.getX() - 0.5f, 9.0f },
                                { label.getCentreX(), 18.0f },
                                { 640.0f, 9.0f } })
    {
        doubleClickAt (outside);
        EXPECT_EQ (inspect().durationEditor(), nullptr) << outside.toString();
    }

    // The label's own left and top edges count.
    doubleClickAt (label.getTopLeft());
    auto* first = inspect().durationEditor();
    ASSERT_NE (first, nullptr);

    // Closed by its Escape callback (which the message loop runs) and not yet destroyed: a
    // double-click on the label leaves that editor alone.
    first->onEscapeKey();
    // Calling the callback directly skips the message loop, which leaves the field hidden but
    // still alive, the state this part needs.
    ASSERT_FALSE (first->isVisible());
    doubleClickAt (label.getCentre());
    EXPECT_EQ (inspect().durationEditor(), first);

    // Runs the queued destruction, so `first` must not be used after this; the next double-click
    // opens a new field.
    dispatchPendingMessages();
    EXPECT_EQ (inspect().durationEditor(), nullptr);
    doubleClickAt (label.getCentre());
    EXPECT_NE (inspect().durationEditor(), nullptr);
}

TEST_F (DurationEditor, AModeChangeWhileOpenDoesNotRetargetTheEditor)
{
    setMode (undulor::volumeMode);
    setLength (undulor::phaseMode, 20.0f);
    auto* editor = open();
    ASSERT_NE (editor, nullptr);

    setMode (undulor::phaseMode);
    // 5000 tells the two modes apart twice: it must be stored for volume, the mode at opening, and
    // limited by volume's range, as phase would cut it to 2000.
    type (*editor, "5 s");
    press (*editor, juce::KeyPress::returnKey);

    EXPECT_FLOAT_EQ (processor.scopeMs[0].load(), 5000.0f);
    EXPECT_FLOAT_EQ (processor.scopeMs[1].load(), 20.0f);
}

TEST_F (DurationEditor, AViewGoingAwayWithItsEditorOpenOrPendingLeavesNothingBehind)
{
    // The first round destroys the view with the field open, the second with the field hidden and
    // its destruction still queued.
    for (const bool closeFirst : { false, true })
    {
        auto* editor = open();
        ASSERT_NE (editor, nullptr);
        type (*editor, "3 s");

        if (closeFirst)
            editor->onReturnKey(); // hidden, its destruction queued

        view.reset();
        // A message queued for the field may still be waiting here, and handling it must not touch
        // the destroyed view.
        dispatchPendingMessages();
        EXPECT_FALSE (processor.scopeActive.load());

        // The next round needs a view again, with the same size as before so that the label can be
        // placed.
        view = std::make_unique<ScopeView> (processor);
        view->setSize (640, 193);
    }
}
} // namespace
