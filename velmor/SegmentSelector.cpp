/*
 * Draws a centred row of segments and keeps the chosen index in step with a plugin parameter. A
 * press does not touch selectedIndex directly: it writes the parameter through the attachment,
 * whose callback, valueArrived, then stores the index, repaints and tells the owner, so host
 * changes and clicks take the same path. Hover runs separately: mouse moves set hoveredIndex and
 * the fades, the fades ask for repaints, and paint blends their amounts into the text colour.
 * Painting and hit testing share getSegmentBounds, so they agree on where a segment lies.
 */
#include "SegmentSelector.h"

#include "LookAndFeel.h"

#include <algorithm>
#include <cmath>

namespace velmor
{
// The size of disabled comes from the member labels, which is declared earlier and so already
// filled; labelsToUse has been moved from by then.
SegmentSelector::SegmentSelector (juce::RangedAudioParameter& parameter, juce::StringArray labelsToUse,
                                  int segmentWidthToUse, int segmentGapToUse)
    : labels (std::move (labelsToUse)), segmentWidth (segmentWidthToUse), segmentGap (segmentGapToUse),
      font (Fonts::medium (11.5f).withExtraKerningFactor (0.1f)), disabled ((size_t) labels.size(), false)
{
    for (int i = 0; i < labels.size(); ++i)
    {
        auto fade = std::make_unique<HoverFade>();
        fade->onChange = [this] { repaint(); };
        fades.push_back (std::move (fade));
    }

    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // Delivers the first value while onChange is still empty, so an owner that sets onChange later
    // must read selectedIndex for the starting state.
    setParameter (parameter);
}

SegmentSelector::~SegmentSelector()
{
    // The parameter listener goes first: it reaches the callbacks and the labels.
    attachment.reset();
}

void SegmentSelector::setParameter (juce::RangedAudioParameter& parameter)
{
    // Drops the old binding before the new one is built, so the two parameters never both report
    // to valueArrived.
    attachment.reset();
    attachment = std::make_unique<juce::ParameterAttachment> (
        parameter, [this] (float value) { valueArrived (value); }, nullptr);
    attachment->sendInitialUpdate();
}

void SegmentSelector::valueArrived (float value)
{
    // Clamped before rounding, so that huge or negative values land on the end segments.
    const auto last = (float) juce::jmax (getNumSegments() - 1, 0);
    // With three segments last is 2, so 7.0 gives 2, -3.0 gives 0 and 1.6 rounds to 2. NaN is
    // caught first because clamping cannot bring it into range.
    selectedIndex = std::isnan (value) ? 0 : juce::roundToInt (juce::jlimit (0.0f, last, value));
    repaint();

    if (onChange)
        onChange (selectedIndex);
}

void SegmentSelector::setDisabled (int index, bool shouldBeDisabled)
{
    if (! juce::isPositiveAndBelow (index, getNumSegments()))
        return;

    disabled[(size_t) index] = shouldBeDisabled;

    // hoveredIndex stays as it is, so a segment disabled under the mouse can offer its tooltip
    // without another move.
    if (shouldBeDisabled)
        fades[(size_t) index]->reset();

    const bool anyEnabled = std::find (disabled.begin(), disabled.end(), false) != disabled.end();
    setMouseCursor (anyEnabled ? juce::MouseCursor (juce::MouseCursor::PointingHandCursor) : juce::MouseCursor());
    repaint();
}

bool SegmentSelector::isDisabled (int index) const
{
    return juce::isPositiveAndBelow (index, getNumSegments()) && disabled[(size_t) index];
}

void SegmentSelector::setSegmentHeight (int newHeight)
{
    segmentHeight = newHeight;
    repaint();
}

void SegmentSelector::setFont (juce::Font newFont)
{
    font = std::move (newFont);
    repaint();
}

void SegmentSelector::setHoveredIndex (int index)
{
    hoveredIndex = juce::isPositiveAndBelow (index, getNumSegments()) ? index : -1;

    // Visits the whole row so that the segment just left is told as well. A disabled segment gets
    // no highlight, yet hoveredIndex still names it for getTooltip.
    for (int i = 0; i < getNumSegments(); ++i)
        fades[(size_t) i]->setHovered (i == hoveredIndex && ! disabled[(size_t) i]);
}

juce::Rectangle<int> SegmentSelector::getSegmentBounds (int index) const
{
    // A row has one gap fewer than segments, hence the one segmentGap added back. For width 200
    // and three segments of 60 with gap 4, x0 is (200 + 4 - 180 - 12) / 2 = 6; the segments start
    // at 6, 70 and 134, and the last ends at 194.
    const int n = getNumSegments();
    // Integer division truncates towards zero, also for a row wider than the component.
    const int x0 = (getWidth() + segmentGap - n * segmentWidth - n * segmentGap) / 2;
    const int top = (getHeight() - segmentHeight) / 2;
    return { x0 + index * (segmentWidth + segmentGap), top, segmentWidth, segmentHeight };
}

int SegmentSelector::getSegmentAt (juce::Point<float> position) const
{
    for (int i = 0; i < getNumSegments(); ++i)
    {
        const auto bounds = getSegmentBounds (i);

        // The right and bottom edges are exclusive, so with a gap of 0 a point on a shared edge
        // belongs to the right-hand segment alone.
        if (position.x >= (float) bounds.getX() && position.x < (float) bounds.getRight() &&
            position.y >= (float) bounds.getY() && position.y < (float) bounds.getBottom())
            return i;
    }

    return -1;
}

HoverFade& SegmentSelector::getFade (int index)
{
    jassert (juce::isPositiveAndBelow (index, getNumSegments()));
    return *fades[(size_t) index];
}

void SegmentSelector::mouseMove (const juce::MouseEvent& e)
{
    setHoveredIndex (getSegmentAt (e.position));
}

void SegmentSelector::mouseExit (const juce::MouseEvent&)
{
    setHoveredIndex (-1);
}

void SegmentSelector::mouseDown (const juce::MouseEvent& e)
{
    const int index = getSegmentAt (e.position);

    if (index < 0)
        return;

    // Leaves before the attachment is used, so pressing a disabled segment cannot change the
    // parameter.
    if (disabled[(size_t) index])
    {
        if (onDisabledClick)
            onDisabledClick (e);

        return;
    }

    // Compared with the stored index, not the substitute: pressing the substitute selects it.
    if (index != selectedIndex)
        attachment->setValueAsCompleteGesture ((float) index);
}

void SegmentSelector::paint (juce::Graphics& g)
{
    const auto accent = LookAndFeel::accentFor (*this);
    const int shown = substituteIndex >= 0 ? substituteIndex : selectedIndex;

    for (int i = 0; i < getNumSegments(); ++i)
    {
        const auto area = getSegmentBounds (i).toFloat();
        const bool isDisabled = disabled[(size_t) i];
        // If the shown segment is disabled, no segment has a pill.
        const bool hasPill = i == shown && ! isDisabled;

        if (hasPill)
        {
            g.setColour (Palette::surface);
            g.fillRoundedRectangle (area, 4.0f);
        }

        // Set after the pill, whose fill used the same graphics colour; both the painter and the
        // label rely on it.
        if (isDisabled)
            g.setColour (Palette::muted.withAlpha ((juce::uint8) 0x66));
        else
            g.setColour (
                (hasPill ? Palette::strong : Palette::muted).interpolatedWith (accent, fades[(size_t) i]->amount));

        if (painter)
        {
            painter (g, i, area);
            continue;
        }

        g.setFont (font);
        g.drawText (labels[i], area, juce::Justification::centred, true);
    }
}

juce::String SegmentSelector::getTooltip()
{
    // With nothing hovered the index is -1, which isDisabled rejects before looking it up.
    return isDisabled (hoveredIndex) ? disabledTooltip : juce::String();
}
} // namespace velmor
