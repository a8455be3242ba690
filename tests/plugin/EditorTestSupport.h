#pragma once

// Helpers for driving the plug-in window headless: access to the panel's parts, a stand-in for a
// native window so that the pointer and the keyboard focus can really be on a component, and the
// message loop.

#include "plugin/gui/PluginEditor.h"
#include "tests/velmor/KitTestSupport.h"

#include <gtest/gtest.h>

/** Reaches the panel's private controls and layout. */
struct UndulorPanelInspector
{
    explicit UndulorPanelInspector (UndulorPanel& p) : panel (p) {}

    velmor::Logo& logo()
    {
        return panel.logo;
    }
    velmor::InfoButton& infoButton()
    {
        return panel.infoButton;
    }
    ScopeView& scopeView()
    {
        return panel.scopeView;
    }
    velmor::SegmentSelector& syncSelector()
    {
        return panel.syncSelector;
    }
    velmor::SegmentSelector& waveformSelector()
    {
        return panel.waveformSelector;
    }
    velmor::SegmentSelector& typeSelector()
    {
        return panel.typeSelector;
    }
    velmor::Knob& rateKnob()
    {
        return panel.rateKnob;
    }
    velmor::Knob& divisionKnob()
    {
        return panel.divisionKnob;
    }
    velmor::Knob& widthKnob()
    {
        return panel.widthKnob;
    }
    velmor::Knob& depthKnob()
    {
        return panel.depthKnob;
    }
    velmor::Knob& outputKnob()
    {
        return panel.outputKnob;
    }
    velmor::AboutPanel& aboutPanel()
    {
        return panel.aboutPanel;
    }
    /** The tooltip window, while there is one (the pointer over the panel, or a tip posted). */
    juce::TooltipWindow* tooltipWindow()
    {
        return panel.tooltipWindow.get();
    }

    juce::Rectangle<int> titleArea() const
    {
        return panel.titleArea;
    }
    juce::Rectangle<int> selectorRowArea() const
    {
        return panel.selectorRowArea;
    }
    juce::Rectangle<int> syncLabelArea() const
    {
        return panel.syncLabelArea;
    }
    juce::Rectangle<int> waveformLabelArea() const
    {
        return panel.waveformLabelArea;
    }
    juce::Rectangle<int> typeLabelArea() const
    {
        return panel.typeLabelArea;
    }
    juce::Rectangle<int> rateLabelArea() const
    {
        return panel.rateLabelArea;
    }
    juce::Rectangle<int> widthLabelArea() const
    {
        return panel.widthLabelArea;
    }
    juce::Rectangle<int> depthLabelArea() const
    {
        return panel.depthLabelArea;
    }
    juce::Rectangle<int> outputLabelArea() const
    {
        return panel.outputLabelArea;
    }
    int firstDividerX() const
    {
        return panel.firstDividerX;
    }
    int secondDividerX() const
    {
        return panel.secondDividerX;
    }
    int contentBottom() const
    {
        return panel.contentBottom;
    }

    UndulorPanel& panel;
};

namespace undulor::test
{
using velmor::test::dispatchPendingMessages;

/** A window without a display: it gives a component a peer, so that JUCE's real mouse sources and
    keyboard focus work on it, and it forwards synthetic pointer events as a native window would.
    Without a display no cursor can be shown: keep the pointer off components whose cursor is not
    the normal arrow (JUCE asserts when it tries to show one). */
class FakePeer : public juce::ComponentPeer
{
public:
    FakePeer (juce::Component& c, int flags) : juce::ComponentPeer (c, flags) {}

    void* getNativeHandle() const override
    {
        return nullptr;
    }
    void setVisible (bool) override {}
    void setTitle (const juce::String&) override {}
    void setBounds (const juce::Rectangle<int>& r, bool) override
    {
        bounds = r;
    }
    juce::Rectangle<int> getBounds() const override
    {
        return bounds;
    }
    juce::Point<float> localToGlobal (juce::Point<float> p) override
    {
        return p + bounds.getPosition().toFloat();
    }
    juce::Point<float> globalToLocal (juce::Point<float> p) override
    {
        return p - bounds.getPosition().toFloat();
    }
    using juce::ComponentPeer::globalToLocal;
    using juce::ComponentPeer::localToGlobal;
    void setMinimised (bool) override {}
    bool isMinimised() const override
    {
        return false;
    }
    void setFullScreen (bool) override {}
    bool isFullScreen() const override
    {
        return false;
    }
    void setIcon (const juce::Image&) override {}
    bool contains (juce::Point<int> p, bool) const override
    {
        return bounds.withZeroOrigin().contains (p);
    }
    OptionalBorderSize getFrameSizeIfPresent() const override
    {
        return {};
    }
    juce::BorderSize<int> getFrameSize() const override
    {
        return {};
    }
    bool setAlwaysOnTop (bool) override
    {
        return true;
    }
    void toFront (bool) override {}
    void toBehind (juce::ComponentPeer*) override {}
    bool isFocused() const override
    {
        return true;
    }
    void grabFocus() override {}
    void repaint (const juce::Rectangle<int>& area) override
    {
        repainted.push_back (area);
    }
    void performAnyPendingRepaintsNow() override
    {
        ++paintsForced;
        repaintedBeforeForcedPaint = repainted.size();
    }
    void setAlpha (float) override {}
    juce::StringArray getAvailableRenderingEngines() override
    {
        return { "Software" };
    }

    /** Every area JUCE asked this window to repaint, in window pixels. */
    std::vector<juce::Rectangle<int>> repainted;

    /** How often a component had the window paint its pending areas at once, and how many areas had
        been asked for by the last time. */
    int paintsForced = 0;
    size_t repaintedBeforeForcedPaint = 0;

private:
    void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}

    juce::Rectangle<int> bounds;
};

/** Puts a component "on screen" in a FakePeer for the lifetime of this object. */
class OnScreen : public juce::Component
{
public:
    explicit OnScreen (juce::Component& content) : shown (content)
    {
        setBounds (content.getLocalBounds());
        addAndMakeVisible (shown);
        shown.setTopLeftPosition (0, 0);
        setVisible (true);
        addToDesktop (0);
    }

    ~OnScreen() override
    {
        moveMouseTo ({ -1000.0f, -1000.0f });
        removeFromDesktop();
        removeChildComponent (&shown);
    }

    juce::ComponentPeer& peer()
    {
        return *getPeer();
    }

    /** The pointer moves to `position` (in this window's coordinates) without a button held. */
    void moveMouseTo (juce::Point<float> position)
    {
        send (position, {});
    }

    /** A press, a drag to `to` and a release, as the platform would report them. */
    void drag (juce::Point<float> from, juce::Point<float> to)
    {
        send (from, {});
        send (from, juce::ModifierKeys::leftButtonModifier);
        send (to, juce::ModifierKeys::leftButtonModifier);
        send (to, {});
    }

    /** The button pressed at `position` and held there. */
    void press (juce::Point<float> position)
    {
        send (position, {});
        send (position, juce::ModifierKeys::leftButtonModifier);
    }

    /** The held button released at `position`. */
    void release (juce::Point<float> position)
    {
        send (position, {});
    }

    /** A press and release at `position`. */
    void click (juce::Point<float> position)
    {
        send (position, {});
        send (position, juce::ModifierKeys::leftButtonModifier);
        send (position, {});
    }

    /** One small wheel step up at `position`: slider values move by one step. */
    void wheelUp (juce::Point<float> position)
    {
        send (position, {});
        juce::MouseWheelDetails wheel {};
        wheel.deltaY = 0.01f;
        peer().handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, position, nextTime(), wheel);
    }

    /** `component`'s centre in this window's coordinates. */
    juce::Point<float> centreOf (juce::Component& component)
    {
        return getLocalPoint (&component, component.getLocalBounds().getCentre()).toFloat();
    }

protected:
    juce::ComponentPeer* createNewPeer (int styleFlags, void*) override
    {
        return new FakePeer (*this, styleFlags);
    }

private:
    void send (juce::Point<float> position, juce::ModifierKeys buttons)
    {
        juce::ModifierKeys::currentModifiers =
            juce::ModifierKeys::currentModifiers.withoutMouseButtons().withFlags (buttons.getRawFlags());
        peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, buttons,
                                 juce::MouseInputSource::defaultPressure, 0.0f, nextTime());
    }

    static juce::int64 nextTime()
    {
        static juce::int64 time = 0;
        return time += 50;
    }

    juce::Component& shown;
};
/** An editor of a fresh processor, with the host's side of its parameters. Subclasses put it on a
    stand-in window (`screen`) where the pointer or the keyboard must reach its controls. */
class EditorFixture : public ::testing::Test
{
protected:
    void TearDown() override
    {
        screen.reset();
        editor.reset();
        dispatchPendingMessages();
    }

    /** Sets a parameter as a host would, in its own units. */
    void set (const juce::String& id, float value)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    float get (const juce::String& id)
    {
        auto* parameter = processor.apvts.getParameter (id);
        return parameter->convertFrom0to1 (parameter->getValue());
    }

    /** The text box a knob shows its value in. */
    static juce::Label& textBoxOf (juce::Slider& knob)
    {
        for (auto* child : knob.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return *label;

        throw std::runtime_error ("knob without a text box");
    }

    UndulorProcessor processor;
    std::unique_ptr<UndulorEditor> editor = std::make_unique<UndulorEditor> (processor);
    UndulorPanelInspector panel { editor->getPanel() };
    std::unique_ptr<OnScreen> screen;
};
} // namespace undulor::test
