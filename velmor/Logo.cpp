#include "Logo.h"

#include "LookAndFeel.h"

#include <VelmorAssets.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace velmor
{
namespace
{
// Every filled outline in a drawable tree, in drawing order, in the tree's root coordinates.
void collectOutlines (const juce::Drawable& drawable, const juce::AffineTransform& transform,
                      std::vector<juce::Path>& outlines)
{
    if (auto* composite = dynamic_cast<const juce::DrawableComposite*> (&drawable))
    {
        const auto childTransform = composite->getTransform().followedBy (transform);

        for (auto* child : composite->getChildren())
            if (auto* childDrawable = dynamic_cast<const juce::Drawable*> (child))
                collectOutlines (*childDrawable, childTransform, outlines);

        return;
    }

    auto outline = drawable.getOutlineAsPath();
    outline.applyTransform (transform);

    if (! outline.isEmpty())
        outlines.push_back (std::move (outline));
}

// How far a box is from square: 0 for a square, growing with the aspect ratio either way.
double distanceFromSquare (const juce::Rectangle<float>& box)
{
    return std::abs (std::log ((double) box.getWidth() / std::max ((double) box.getHeight(), 1.0e-6)));
}

float horizontalOverlap (const juce::Rectangle<float>& a, const juce::Rectangle<float>& b)
{
    return std::max (std::min (a.getRight(), b.getRight()) - std::max (a.getX(), b.getX()), 0.0f);
}
} // namespace

Logo::Logo (juce::Colour restingColour)
    : Logo (restingColour, VelmorAssets::logo_svg, (size_t) VelmorAssets::logo_svgSize)
{
}

Logo::Logo (juce::Colour restingColour, const void* imageData, size_t numBytes) : colour (restingColour)
{
    if (imageData == nullptr || numBytes == 0)
        return;

    const auto drawable = juce::Drawable::createFromImageData (imageData, numBytes);

    if (drawable == nullptr)
        return;

    std::vector<juce::Path> outlines;
    collectOutlines (*drawable, {}, outlines);

    for (const auto& outline : outlines)
        contentBounds = contentBounds.getUnion (outline.getBounds());

    if (outlines.size() == 2)
    {
        // The emblem is the outline nearer to square; on a tie, the second.
        const bool firstIsEmblem =
            distanceFromSquare (outlines[0].getBounds()) < distanceFromSquare (outlines[1].getBounds());
        splitEmblemAndWordmark (outlines[firstIsEmblem ? 0 : 1], outlines[firstIsEmblem ? 1 : 0]);
        return;
    }

    // Any other artwork lights up as a single piece.
    juce::Path whole;

    for (const auto& outline : outlines)
        whole.addPath (outline);

    makeLetter (std::move (whole));
}

Logo::~Logo() = default;

std::vector<juce::Path> Logo::splitIntoSubPaths (const juce::Path& source)
{
    std::vector<juce::Path> pieces;

    const auto startPiece = [&] (float x, float y)
    {
        pieces.emplace_back();
        pieces.back().setUsingNonZeroWinding (source.isUsingNonZeroWinding());
        pieces.back().startNewSubPath (x, y);
    };

    for (juce::Path::Iterator element (source); element.next();)
    {
        using Type = juce::Path::Iterator::PathElementType;

        switch (element.elementType)
        {
            case Type::startNewSubPath:
                startPiece (element.x1, element.y1);
                break;

            case Type::lineTo:
                if (pieces.empty())
                    startPiece (element.x1, element.y1);
                else
                    pieces.back().lineTo (element.x1, element.y1);
                break;

            case Type::quadraticTo:
                if (pieces.empty())
                    startPiece (element.x2, element.y2);
                else
                    pieces.back().quadraticTo (element.x1, element.y1, element.x2, element.y2);
                break;

            case Type::cubicTo:
                if (pieces.empty())
                    startPiece (element.x3, element.y3);
                else
                    pieces.back().cubicTo (element.x1, element.y1, element.x2, element.y2, element.x3, element.y3);
                break;

            case Type::closePath:
                // closeSubPath itself ignores a path that is already closed.
                if (! pieces.empty() && ! pieces.back().isEmpty())
                    pieces.back().closeSubPath();
                break;

            default:
                break;
        }
    }

    return pieces;
}

void Logo::splitEmblemAndWordmark (const juce::Path& emblem, const juce::Path& wordmark)
{
    // Emblem: a small middle that stays put, and four quarters by where each piece's centre lies;
    // a centre on the middle lines counts as left or upper.
    const auto emblemBounds = emblem.getBounds();
    const auto centre = emblemBounds.getCentre();
    const auto centreRadius = 0.06f * emblemBounds.getWidth();

    std::array<juce::Path, 4> quarters; // upper-left, upper-right, lower-left, lower-right

    for (auto& quarter : quarters)
        quarter.setUsingNonZeroWinding (emblem.isUsingNonZeroWinding());

    for (const auto& piece : splitIntoSubPaths (emblem))
    {
        const auto middle = piece.getBounds().getCentre();

        if (middle.getDistanceFrom (centre) < centreRadius)
        {
            centrePiece.addPath (piece);
            continue;
        }

        const auto index = (middle.y > centre.y ? 2u : 0u) + (middle.x > centre.x ? 1u : 0u);
        quarters[index].addPath (piece);
    }

    for (auto& quarter : quarters)
        if (! quarter.isEmpty())
            makeLetter (std::move (quarter));

    // Wordmark: from left to right, a contour that overlaps the letter before it by more than 30 %
    // of the narrower width belongs to that letter (the inside of an O, the dot of an i).
    auto contours = splitIntoSubPaths (wordmark);
    std::stable_sort (contours.begin(), contours.end(),
                      [] (const juce::Path& a, const juce::Path& b)
                      { return a.getBounds().getX() < b.getBounds().getX(); });

    std::vector<juce::Path> groups;
    juce::Rectangle<float> groupBounds;

    for (auto& contour : contours)
    {
        const auto bounds = contour.getBounds();

        if (! groups.empty() &&
            horizontalOverlap (groupBounds, bounds) > 0.3f * std::min (groupBounds.getWidth(), bounds.getWidth()))
        {
            groups.back().addPath (contour);
            groupBounds = groups.back().getBounds();
            continue;
        }

        groups.push_back (std::move (contour));
        groupBounds = bounds;
    }

    for (auto& group : groups)
        makeLetter (std::move (group));
}

void Logo::makeLetter (juce::Path path)
{
    auto letter = std::make_unique<Letter>();
    letter->hitArea = path.getBounds().expanded (0.02f * contentBounds.getHeight());
    letter->path = std::move (path);
    letter->hover.seconds = 0.3;
    letter->hover.onChange = [this] { repaint(); };
    letters.push_back (std::move (letter));
}

void Logo::setPlacement (juce::RectanglePlacement newPlacement)
{
    placement = newPlacement;
    repaint();
}

juce::AffineTransform Logo::getFitTransform() const
{
    if (contentBounds.getWidth() <= 0.0f || contentBounds.getHeight() <= 0.0f)
        return {};

    return placement.getTransformToFit (contentBounds, getLocalBounds().toFloat());
}

void Logo::mouseMove (const juce::MouseEvent& e)
{
    const auto point = e.position.transformedBy (getFitTransform().inverted());

    // The piece whose hit area's centre is nearest wins; on a tie, the earlier one.
    const Letter* chosen = nullptr;
    auto nearest = std::numeric_limits<float>::max();

    for (const auto& letter : letters)
    {
        if (! letter->hitArea.contains (point))
            continue;

        const auto distance = letter->hitArea.getCentre().getDistanceFrom (point);

        if (chosen == nullptr || distance < nearest)
        {
            chosen = letter.get();
            nearest = distance;
        }
    }

    for (const auto& letter : letters)
    {
        const bool target = letter.get() == chosen;

        if (letter->hover.hovered == target)
            continue;

        // A piece lights up in a different colour each time the pointer comes back to it.
        if (target)
            letter->hover.colour = InstanceAccent::colourForHue (InstanceAccent::randomHue());

        letter->hover.setHovered (target);
    }
}

void Logo::mouseExit (const juce::MouseEvent&)
{
    for (const auto& letter : letters)
        letter->hover.setHovered (false);
}

void Logo::mouseDoubleClick (const juce::MouseEvent&)
{
    if (onDoubleClick)
        onDoubleClick();
}

void Logo::paint (juce::Graphics& g)
{
    const auto transform = getFitTransform();

    g.setColour (colour);
    g.fillPath (centrePiece, transform);

    for (const auto& letter : letters)
    {
        g.setColour (colour.interpolatedWith (letter->hover.colour, letter->hover.amount));
        g.fillPath (letter->path, transform);
    }
}
} // namespace velmor
