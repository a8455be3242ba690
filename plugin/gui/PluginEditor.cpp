#include "plugin/gui/PluginEditor.h"

#include "plugin/gui/Credits.h"
#include "plugin/gui/WaveformIcons.h"
#include "plugin/params/DepthText.h"
#include "plugin/params/TypedText.h"

#include <VelmorLicenses.h>

namespace
{
const juce::String lockedWidthHint { "Width only applies to the PWM waveform." };
const juce::String abruptWaveformHint {
    "Not available in Phase mode: abrupt jumps of the delay are heard as clicks or glides."
};

juce::RangedAudioParameter& parameterOf (UndulorProcessor& processor, const juce::String& id)
{
    auto* parameter = processor.apvts.getParameter (id);
    jassert (parameter != nullptr); // every ID used here is in the layout
    return *parameter;
}

juce::String shownProductName()
{
    return juce::String (UNDULOR_PRODUCT_NAME).toUpperCase();
}

velmor::AboutPanel::Info makeAboutInfo()
{
    velmor::AboutPanel::Info info;
    info.name = shownProductName();
    info.version = UNDULOR_VERSION;
    // The versions really compiled in, not fixed texts.
    info.credits = undulor::dependencyCredits();
    info.creditsHeading = "Dependencies:";
    info.url = UNDULOR_PRODUCT_URL;

    if (VelmorLicenses::thirdpartylicenses_txt != nullptr && VelmorLicenses::thirdpartylicenses_txtSize > 0)
        info.licences =
            juce::String::fromUTF8 (VelmorLicenses::thirdpartylicenses_txt, VelmorLicenses::thirdpartylicenses_txtSize);

    return info;
}

// A selector's labels: the parameter's choice texts, in capitals where `capitals` says so.
template <size_t count>
juce::StringArray labelsOf (const std::array<const char*, count>& names, bool capitals)
{
    juce::StringArray labels;

    for (const auto* name : names)
        labels.add (capitals ? juce::String (name).toUpperCase() : juce::String (name));

    return labels;
}

// Typed text that does not read as a value of the knob's parameter leaves the knob as it is, and its
// text box shows the held value again. A text that does keeps the attachment's reading.
void keepValueForUnreadableText (velmor::Knob& knob, const juce::RangedAudioParameter& parameter)
{
    knob.valueFromTextFunction =
        [&knob, &parameter, fromParameter = knob.valueFromTextFunction] (const juce::String& text)
    { return undulor::typedValue (parameter, text).has_value() ? fromParameter (text) : knob.getValue(); };
}

void styleKnob (velmor::Knob& knob)
{
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 110, 24);
    // 270° from 7:30 through 12 o'clock to 4:30.
    knob.setRotaryParameters (1.25f * juce::MathConstants<float>::pi, 2.75f * juce::MathConstants<float>::pi, true);
}
} // namespace

UndulorPanel::UndulorPanel (UndulorProcessor& p)
    : processor (p), logo (velmor::Palette::text), scopeView (p),
      syncSelector (parameterOf (p, UndulorProcessor::paramId (0, "Sync")), labelsOf (undulor::syncNames, true), 44, 4),
      waveformSelector (parameterOf (p, UndulorProcessor::paramId (0, "Waveform")),
                        labelsOf (undulor::waveformNames, false), 38, 4),
      typeSelector (parameterOf (p, "target"), labelsOf (undulor::modeNames, true), 56, 4),
      outputAttachment (std::make_unique<SliderAttachment> (p.apvts, "output", outputKnob)),
      aboutPanel (makeAboutInfo())
{
    keepValueForUnreadableText (outputKnob, parameterOf (p, "output"));
    addMouseListener (&tipsWhileHovered, true);
    styleKnobs();
    styleSelectors();
    connectControls();
    attachToMode (typeSelector.selectedIndex);
    addChildren();
    setSize (680, 460);
}

void UndulorPanel::styleKnobs()
{
    for (auto* knob : { &rateKnob, &divisionKnob, &widthKnob, &depthKnob, &outputKnob })
    {
        styleKnob (*knob);
        addAndMakeVisible (*knob);
    }

    // Output is a gain around 0 dB: its arc grows from the middle, and a double-click returns there.
    outputKnob.setDoubleClickReturnValue (true, 0.0);
    outputKnob.getProperties().set ("bipolar", true);
}

void UndulorPanel::styleSelectors()
{
    for (auto* selector : { &syncSelector, &waveformSelector, &typeSelector })
    {
        selector->setSegmentHeight (28);
        selector->setFont (velmor::Fonts::medium (11.0f).withExtraKerningFactor (0.12f));
    }

    waveformSelector.painter = undulor::paintWaveformIcon;
    waveformSelector.repaint();
}

// What the controls do beyond their parameters: hints on locked and disabled parts, the rate or
// division knob for the sync mode, the width lock for the waveform, the per-mode bindings for the
// type, Pitch's division floor, and the logo's and the info button's clicks.
void UndulorPanel::connectControls()
{
    widthKnob.onLockedClick = [this] (const juce::MouseEvent& e) { showTipNow (e, lockedWidthHint); };

    syncSelector.onChange = [this] (int) { showSelectedRateKnob(); };

    waveformSelector.disabledTooltip = abruptWaveformHint;
    waveformSelector.onDisabledClick = [this] (const juce::MouseEvent& e) { showTipNow (e, abruptWaveformHint); };
    waveformSelector.onChange = [this] (int)
    {
        applyWaveformRestriction();
        updateWidthLock();
    };

    typeSelector.onChange = [this] (int mode)
    {
        attachToMode (mode);
        scopeView.repaint();
    };

    divisionKnob.onValueChange = [this] { applyPitchDivisionFloor(); };

    infoButton.onClick = [this] { aboutPanel.show(); };
    logo.onDoubleClick = [this]
    {
        if (onResetSize)
            onResetSize();
    };
}

// The header, the scope and the selectors (the knobs are added as they are styled), named for
// tests and tools; the about panel last, so that it covers everything when shown.
void UndulorPanel::addChildren()
{
    logo.setComponentID ("logo");
    infoButton.setComponentID ("infoButton");
    scopeView.setComponentID ("scopeView");
    syncSelector.setComponentID ("syncSelector");
    waveformSelector.setComponentID ("waveformSelector");
    typeSelector.setComponentID ("typeSelector");
    rateKnob.setComponentID ("rateKnob");
    divisionKnob.setComponentID ("divisionKnob");
    widthKnob.setComponentID ("widthKnob");
    depthKnob.setComponentID ("depthKnob");
    outputKnob.setComponentID ("outputKnob");
    aboutPanel.setComponentID ("aboutPanel");

    logo.setPlacement (juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid);

    addAndMakeVisible (logo);
    addAndMakeVisible (infoButton);
    addAndMakeVisible (scopeView);
    addAndMakeVisible (syncSelector);
    addAndMakeVisible (waveformSelector);
    addAndMakeVisible (typeSelector);
    addChildComponent (aboutPanel);
}

UndulorPanel::~UndulorPanel()
{
    removeMouseListener (&tipsWhileHovered);
}

juce::TooltipWindow& UndulorPanel::tips()
{
    if (tooltipWindow == nullptr)
        tooltipWindow = std::make_unique<juce::TooltipWindow> (this, 700);

    return *tooltipWindow;
}

void UndulorPanel::TipsWhileHovered::mouseEnter (const juce::MouseEvent&)
{
    panel.tips();
}

void UndulorPanel::TipsWhileHovered::mouseExit (const juce::MouseEvent&)
{
    // Later, not from inside the event: the pointer may be leaving the tooltip window itself.
    juce::MessageManager::callAsync (
        [safePanel = juce::Component::SafePointer<UndulorPanel> (&panel)]
        {
            if (auto* p = safePanel.getComponent(); p != nullptr && ! p->isMouseOverOrDragging (true))
                p->tooltipWindow.reset();
        });
}

void UndulorPanel::resized()
{
    const auto bounds = getLocalBounds();
    aboutPanel.setBounds (bounds);

    auto content = bounds.reduced (20, 16);
    contentBottom = content.getBottom();

    layOutHeader (content.removeFromTop (28));
    content.removeFromTop (16);

    layOutKnobs (content.removeFromBottom (113));
    content.removeFromBottom (10);

    layOutSelectors (content.removeFromBottom (54), content.getX() + 400);
    content.removeFromBottom (14);

    scopeView.setBounds (content);
}

// The info button on the right, the title left of it, the logo on the left at its artwork's
// proportions.
void UndulorPanel::layOutHeader (juce::Rectangle<int> header)
{
    infoButton.setBounds (header.removeFromRight (17).withSizeKeepingCentre (17, 17));
    header.removeFromRight (14);
    titleArea = header;

    const auto artwork = logo.getContentBounds();
    const int logoWidth =
        artwork.getHeight() > 0.0f ? juce::roundToInt (artwork.getWidth() / artwork.getHeight() * 31.680002f) : 0;
    logo.setBounds (header.getX(), header.getY() + (header.getHeight() - 32) / 2, logoWidth, 32);
}

// The labels above, then the rate (or division), width, depth and output columns.
void UndulorPanel::layOutKnobs (juce::Rectangle<int> knobBlock)
{
    auto knobLabels = knobBlock.removeFromTop (22);
    knobBlock.removeFromTop (4);

    const auto rateColumn = knobBlock.removeFromLeft (130);
    rateKnob.setBounds (rateColumn);
    divisionKnob.setBounds (rateColumn);
    widthKnob.setBounds (knobBlock.removeFromLeft (135));
    depthKnob.setBounds (knobBlock.removeFromLeft (135));
    outputKnob.setBounds (knobBlock);

    rateLabelArea = knobLabels.removeFromLeft (130);
    widthLabelArea = knobLabels.removeFromLeft (135);
    depthLabelArea = knobLabels.removeFromLeft (135);
    outputLabelArea = knobLabels;
}

// The labels above, then the sync selector, the waveform selector and, from `typeLeft` on, the type
// selector; the column rules start at the waveform's and the type's left edges.
void UndulorPanel::layOutSelectors (juce::Rectangle<int> row, int typeLeft)
{
    selectorRowArea = row;
    auto selectorLabels = row.removeFromTop (22);
    row.removeFromTop (4);

    syncSelector.setBounds (row.removeFromLeft (130));
    typeSelector.setBounds (row.withLeft (typeLeft));
    waveformSelector.setBounds (row.withRight (typeLeft));

    syncLabelArea = selectorLabels.removeFromLeft (130);
    typeLabelArea = selectorLabels.withLeft (typeLeft);
    waveformLabelArea = selectorLabels.withRight (typeLeft);
    firstDividerX = waveformLabelArea.getX();
    secondDividerX = typeLabelArea.getX();
}

void UndulorPanel::paint (juce::Graphics& g)
{
    g.fillAll (velmor::Palette::background);

    g.setColour (velmor::Palette::text);
    g.setFont (velmor::Fonts::regular (14.625f).withExtraKerningFactor (0.12f));
    g.drawText (shownProductName(), titleArea, juce::Justification::centredRight, true);

    g.setColour (velmor::Palette::strong);
    g.setFont (velmor::Fonts::medium (14.5f).withExtraKerningFactor (0.16f));
    g.drawText ("SYNC MODE", syncLabelArea, juce::Justification::centred, true);
    g.drawText ("WAVEFORM", waveformLabelArea, juce::Justification::centred, true);
    g.drawText ("TYPE", typeLabelArea, juce::Justification::centred, true);

    // Rules between the sync/rate, waveform/width/depth and type/output columns.
    g.setColour (velmor::Palette::surface);
    const auto ruleTop = (float) selectorRowArea.getY() + 4.0f;
    const auto ruleHeight = (float) contentBottom - ruleTop;
    g.fillRect (juce::Rectangle<float> ((float) firstDividerX - 0.5f, ruleTop, 1.0f, ruleHeight));
    g.fillRect (juce::Rectangle<float> ((float) secondDividerX - 0.5f, ruleTop, 1.0f, ruleHeight));

    g.setColour (velmor::Palette::muted);
    g.setFont (velmor::Fonts::regular (11.0f).withExtraKerningFactor (0.12f));
    g.drawText ("RATE", rateLabelArea, juce::Justification::centred, true);
    g.drawText ("WIDTH", widthLabelArea, juce::Justification::centred, true);
    g.drawText ("DEPTH", depthLabelArea, juce::Justification::centred, true);
    g.drawText ("OUTPUT", outputLabelArea, juce::Justification::centred, true);
}

void UndulorPanel::attachToMode (int mode)
{
    auto& apvts = processor.apvts;

    // Rebinding runs the selectors' handlers at once, against the previous mode's knob bindings;
    // the steps below run that logic again once the new bindings exist.
    syncSelector.setParameter (parameterOf (processor, UndulorProcessor::paramId (mode, "Sync")));
    waveformSelector.setParameter (parameterOf (processor, UndulorProcessor::paramId (mode, "Waveform")));

    rateAttachment.reset();
    divisionAttachment.reset();
    widthAttachment.reset();
    depthAttachment.reset();

    rateAttachment = std::make_unique<SliderAttachment> (apvts, UndulorProcessor::paramId (mode, "Rate"), rateKnob);
    divisionAttachment =
        std::make_unique<SliderAttachment> (apvts, UndulorProcessor::paramId (mode, "Division"), divisionKnob);
    widthAttachment = std::make_unique<SliderAttachment> (apvts, UndulorProcessor::paramId (mode, "Width"), widthKnob);
    depthAttachment = std::make_unique<SliderAttachment> (apvts, UndulorProcessor::paramId (mode, "Depth"), depthKnob);

    const std::pair<velmor::Knob*, const char*> perModeKnobs[] = {
        { &rateKnob, "Rate" }, { &divisionKnob, "Division" }, { &widthKnob, "Width" }, { &depthKnob, "Depth" }
    };

    for (const auto& [knob, suffix] : perModeKnobs)
    {
        const auto& parameter = parameterOf (processor, UndulorProcessor::paramId (mode, suffix));
        knob->setDoubleClickReturnValue (true, parameter.convertFrom0to1 (parameter.getDefaultValue()));
        keepValueForUnreadableText (*knob, parameter);
    }

    const int textMode = undulor::limitMode (mode);
    depthKnob.textFromValueFunction = [textMode] (double value) { return undulor::depthToText (textMode, value); };
    depthKnob.valueFromTextFunction = [this, textMode] (const juce::String& text)
    { return undulor::depthFromText (textMode, text).value_or (depthKnob.getValue()); };
    depthKnob.updateText();

    showSelectedRateKnob();
    applyWaveformRestriction();
    updateWidthLock();
}

void UndulorPanel::showSelectedRateKnob()
{
    const bool synced = syncSelector.selectedIndex == undulor::syncedChoice;
    rateKnob.setVisible (! synced);
    divisionKnob.setVisible (synced);
}

void UndulorPanel::applyWaveformRestriction()
{
    // Phase mode plays "Sine" instead of the waveforms whose jumps the delay would turn into clicks.
    const int mode = typeSelector.selectedIndex;

    for (int waveform = 0; waveform < undulor::numWaveforms; ++waveform)
        waveformSelector.setDisabled (waveform, undulor::playedWaveform (mode, waveform) != waveform);

    const int stored = waveformSelector.selectedIndex;
    const int played = undulor::playedWaveform (mode, stored);
    waveformSelector.substituteIndex = played != stored ? played : -1;
    waveformSelector.repaint();
}

void UndulorPanel::updateWidthLock()
{
    const int inEffect =
        waveformSelector.substituteIndex >= 0 ? waveformSelector.substituteIndex : waveformSelector.selectedIndex;
    const bool locked = inEffect != undulor::pwmWave;

    widthKnob.setLocked (locked);

    // On the text box too, so that the hint shows wherever the pointer rests on the knob.
    const auto tip = locked ? lockedWidthHint : juce::String();
    widthKnob.setTooltip (tip);

    for (auto* child : widthKnob.getChildren())
        if (auto* client = dynamic_cast<juce::SettableTooltipClient*> (child))
            client->setTooltip (tip);
}

void UndulorPanel::showTipNow (const juce::MouseEvent& e, const juce::String& tip)
{
    // Shown after the mouse event has been handled; the safe pointer turns the call into nothing
    // once the panel is gone.
    const auto position = e.getScreenPosition();
    juce::MessageManager::callAsync (
        [safePanel = juce::Component::SafePointer<UndulorPanel> (this), position, tip]
        {
            if (auto* panel = safePanel.getComponent())
                panel->tips().displayTip (position, tip);
        });
}

void UndulorPanel::applyPitchDivisionFloor()
{
    // Only a change the user makes at the knob: automation, presets and the attachment's own
    // updates are left to the engine, which applies the same floor. Neither the pointer resting on
    // the knob nor the button held on it still is a sign of the user's: the attachment ignores the
    // knob while it shows a value from the parameter, so a correction then would show a division
    // the parameter does not hold.
    if (! divisionKnob.isChangedByUser())
        return;

    if (typeSelector.selectedIndex != undulor::pitchMode || syncSelector.selectedIndex != undulor::syncedChoice)
        return;

    const int chosen = juce::roundToInt (divisionKnob.getValue());
    const int floored = undulor::pitchSyncedDivision (chosen, processor.hostBpm.load (std::memory_order_acquire));

    if (floored != chosen)
        divisionKnob.setValue (floored, juce::sendNotificationSync);
}

//==============================================================================
UndulorEditor::UndulorEditor (UndulorProcessor& p) : ScaledEditor (p) {}

UndulorEditor::~UndulorEditor() = default;
