#pragma once

#include "HoverFade.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace velmor
{
/** The maker's logo, an emblem and a wordmark filled in one colour from the compiled-in SVG.
    The emblem's four quarters and the wordmark's letters light up one at a time under the pointer,
    each in a fresh random accent colour; the emblem's centre piece never does. */
class Logo : public juce::Component
{
public:
    /** One piece that lights up: its outline in the artwork's coordinates and its hover fade. */
    struct Letter
    {
        juce::Path path;
        juce::Rectangle<float> hitArea; // the outline's bounds, 2 % of the artwork's height wider
        HoverFade hover;
    };

    /** The logo from the compiled-in artwork. */
    explicit Logo (juce::Colour restingColour);

    /** The logo from other image data; anything that gives no drawable leaves the logo empty. */
    Logo (juce::Colour restingColour, const void* imageData, size_t numBytes);

    ~Logo() override;

    /** How the artwork is fitted into the component. */
    void setPlacement (juce::RectanglePlacement newPlacement);

    /** The artwork's extent in its own coordinates; owners size the component to its aspect. */
    juce::Rectangle<float> getContentBounds() const noexcept
    {
        return contentBounds;
    }

    const std::vector<std::unique_ptr<Letter>>& getLetters() const noexcept
    {
        return letters;
    }
    const juce::Path& getCentrePiece() const noexcept
    {
        return centrePiece;
    }

    /** Splits a path at its start-of-sub-path elements; each piece keeps the winding rule. */
    static std::vector<juce::Path> splitIntoSubPaths (const juce::Path& source);

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    std::function<void()> onDoubleClick;

private:
    juce::AffineTransform getFitTransform() const;
    void splitEmblemAndWordmark (const juce::Path& emblem, const juce::Path& wordmark);
    void makeLetter (juce::Path path);

    std::vector<std::unique_ptr<Letter>> letters;
    juce::Path centrePiece;
    juce::Rectangle<float> contentBounds;
    juce::Colour colour;
    juce::RectanglePlacement placement { juce::RectanglePlacement::centred };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Logo)
};
} // namespace velmor
