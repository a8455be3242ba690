// The scope's window-length editor: a double-click on the label opens a small text field over it;
// Return, a click elsewhere or focus loss applies the typed length, Escape cancels. Return applies
// what the field shows even when it was left as it was; leaving an untouched field changes nothing.
#include "plugin/gui/ScopeView.h"
#include "plugin/scope/ScopeWindow.h"

#include "velmor/LookAndFeel.h"

#include <functional>

namespace
{
/** Reports every press in the window it listens to. */
struct PressWatcher : juce::MouseListener
{
    void mouseDown (const juce::MouseEvent& e) override
    {
        if (onPress)
            onPress (e);
    }

    std::function<void (const juce::MouseEvent&)> onPress;
};
} // namespace

void ScopeView::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! durationBounds.contains (e.getEventRelativeTo (this).position) || durationEditor != nullptr ||
        durationBounds.getWidth() <= 0.0f || durationBounds.getHeight() <= 0.0f)
        return;

    showDurationEditor();
}

void ScopeView::showDurationEditor()
{
    editedMode = shownMode();

    durationEditor = std::make_unique<juce::TextEditor>();
    auto& editor = *durationEditor;

    editor.setFont (velmor::Fonts::regular (13.0f));
    editor.setJustification (juce::Justification::centredRight);
    editor.setIndents (4, 0);
    editor.setBorder ({ 0, 0, 0, 0 });
    editor.setColour (juce::TextEditor::backgroundColourId, velmor::Palette::surface);
    editor.setColour (juce::TextEditor::textColourId, velmor::Palette::strong);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::highlightColourId, velmor::Palette::muted.withAlpha ((juce::uint8) 0x80));
    editor.setColour (juce::TextEditor::highlightedTextColourId, velmor::Palette::strong);
    editor.setColour (juce::CaretComponent::caretColourId, velmor::Palette::strong);

    const auto modeIndex = (size_t) undulor::limitMode (editedMode);
    durationShownAtOpening = formatDurationMs (processor.scopeMs[modeIndex].load());
    editor.setText (durationShownAtOpening, false);

    // Right-aligned with the label and covering it.
    const float right = durationBounds.getRight();
    editor.setBounds (juce::roundToInt (right - 80.0f), juce::roundToInt (durationBounds.getY()), 80,
                      juce::roundToInt (durationBounds.getHeight()));

    editor.onReturnKey = [this] { closeDurationEditor (true); };
    editor.onEscapeKey = [this] { closeDurationEditor (false); };
    editor.onFocusLost = [this] { closeDurationEditor (textChangedSinceOpening()); };

    addAndMakeVisible (editor);

    // Only a component on screen can take the keyboard focus.
    if (editor.isShowing())
        editor.grabKeyboardFocus();

    editor.selectAll();
    watchClicksOutsideEditor (true);
}

void ScopeView::closeDurationEditor (bool commit)
{
    if (durationEditor == nullptr || ! durationEditor->isVisible())
        return;

    if (commit)
    {
        if (const auto typed = undulor::parseScopeDurationMs (durationEditor->getText()))
        {
            processor.setScopeWindow (undulor::limitMode (editedMode), *typed);
        }
    }

    watchClicksOutsideEditor (false);
    durationEditor->setVisible (false);

    // Never destroyed from inside its own callback: later, if it is still hidden by then.
    juce::MessageManager::callAsync (
        [view = juce::Component::SafePointer<ScopeView> (this)]
        {
            if (view != nullptr && view->durationEditor != nullptr && ! view->durationEditor->isVisible())
                view->durationEditor.reset();
        });

    repaint();
}

// The shown text is rounded ("1.23 s" for 1234 ms): leaving the field by focus loss or a click
// elsewhere without typing must not move a length the user never touched. Return is a deliberate
// confirmation of what the field shows and stores it.
bool ScopeView::textChangedSinceOpening() const
{
    return durationEditor != nullptr && durationEditor->getText() != durationShownAtOpening;
}

// JUCE keeps the keyboard focus where it is when a component that does not take it is clicked (a
// knob, a selector, the panel), so focus loss alone would leave the field open after a click
// elsewhere in the window. A press outside the field applies it, as focus loss does.
void ScopeView::watchClicksOutsideEditor (bool shouldWatch)
{
    if (watchedWindow != nullptr)
        watchedWindow->removeMouseListener (outsideClickWatcher.get());

    watchedWindow = nullptr;

    if (! shouldWatch)
        return;

    if (outsideClickWatcher == nullptr)
    {
        auto watcher = std::make_unique<PressWatcher>();
        watcher->onPress = [this] (const juce::MouseEvent& e)
        {
            auto* editor = durationEditor.get();

            if (editor != nullptr && e.eventComponent != editor && ! editor->isParentOf (e.eventComponent))
                closeDurationEditor (textChangedSinceOpening());
        };
        outsideClickWatcher = std::move (watcher);
    }

    watchedWindow = getTopLevelComponent();
    watchedWindow->addMouseListener (outsideClickWatcher.get(), true);
}
