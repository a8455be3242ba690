// Renders the UI kit's logo and about panel at twice their size into PNG files, so that they can
// be looked at without a host or a display.
//
//   kit_snapshot [output folder]        (default: ./snapshots)
//
// Writes logo-header@2x.png and logo-header@1x.png (the header's 32-unit logo),
// logo-header-lit@2x.png (one piece lit), about-panel@2x.png and about-licenses@2x.png.

#include "plugin/gui/Credits.h"
#include "velmor/AboutPanel.h"
#include "velmor/LookAndFeel.h"

#include <VelmorLicenses.h>

#include <iostream>

namespace
{
constexpr float renderScale = 2.0f;

// The image is sized from the component, so setSize has to come before this: the 680 x 460 about
// panel gives 1360 x 920 pixels. The transform lets the component paint in its own units while
// shapes and text are drawn at the final resolution, not enlarged afterwards.
juce::Image render (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) component.getWidth() * renderScale),
                       juce::roundToInt ((float) component.getHeight() * renderScale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (renderScale));
    component.paintEntireComponent (g, true);
    return image;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    // A FileOutputStream opens an existing file at its end, so without this a second run would
    // append the new picture to the old one.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;

    if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
    {
        std::cerr << "Could not write " << file.getFullPathName() << "\n";
        return false;
    }

    std::cout << file.getFullPathName() << "\n";
    return true;
}

// A logo in the header's size on the panel's background.
juce::Image renderHeaderLogo (bool withLitLetter, float scale = renderScale)
{
    // Both components live on the stack and the backdrop does not own the logo. The logo, declared
    // later, is destroyed first and leaves its parent while that still exists.
    juce::Component backdrop;
    velmor::Logo logo (velmor::Palette::text);
    const auto artwork = logo.getContentBounds();
    // The width follows the artwork's proportions: artwork four times as wide as high gives
    // 126.72, rounded to 127, and a backdrop 167 wide. The artwork must have a height above zero.
    const auto width = juce::roundToInt (artwork.getWidth() / artwork.getHeight() * 31.680002f);

    backdrop.setSize (width + 40, 60);
    backdrop.addAndMakeVisible (logo);
    logo.setBounds (20, 14, width, 32);
    logo.setPlacement (juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid);

    // Index 1 is the second letter, hence the size check; with fewer letters the picture shows the
    // logo unlit. The hover state is set directly because no mouse is there to do it.
    if (withLitLetter && logo.getLetters().size() > 1)
    {
        auto& letter = *logo.getLetters()[1];
        letter.hover.colour = velmor::InstanceAccent::colourForHue (0.55f);
        letter.hover.amount = 1.0f;
    }

    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) backdrop.getWidth() * scale),
                       juce::roundToInt ((float) backdrop.getHeight() * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    // The backdrop is a plain component that draws nothing itself, so the background has to be
    // filled in before the children are painted.
    g.fillAll (velmor::Palette::background);
    backdrop.paintEntireComponent (g, true);
    return image;
}
} // namespace

int main (int argc, char** argv)
{
    // Declared first so that it is destroyed last: JUCE's GUI has to be up before the first
    // component is made and until the last one is gone.
    juce::ScopedJuceInitialiser_GUI juceGui;

    // An absolute path as the argument replaces the working directory; a relative one is resolved
    // against it.
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argc > 1 ? argv[1] : "snapshots");

    if (! folder.createDirectory())
    {
        std::cerr << "Could not create " << folder.getFullPathName() << "\n";
        return 1;
    }

    // Components do not own their look and feel, so it is declared before the panel and outlives
    // it.
    velmor::LookAndFeel lookAndFeel;
    lookAndFeel.fallbackAccentHue = 0.55f;

    velmor::AboutPanel::Info info;
    info.name = juce::String (UNDULOR_PRODUCT_NAME).toUpperCase();
    info.version = UNDULOR_VERSION;
    info.credits = undulor::dependencyCredits();
    info.creditsHeading = "Dependencies:";
    info.url = UNDULOR_PRODUCT_URL;
    info.licences =
        juce::String::fromUTF8 (VelmorLicenses::thirdpartylicenses_txt, VelmorLicenses::thirdpartylicenses_txtSize);

    velmor::AboutPanel about (info);
    about.setLookAndFeel (&lookAndFeel);
    about.setSize (680, 460);
    about.setVisible (true);

    // The chain stops at the first picture that fails; the ones after it are not rendered.
    bool ok = writePng (renderHeaderLogo (false), folder.getChildFile ("logo-header@2x.png")) &&
              writePng (renderHeaderLogo (false, 1.0f), folder.getChildFile ("logo-header@1x.png")) &&
              writePng (renderHeaderLogo (true), folder.getChildFile ("logo-header-lit@2x.png")) &&
              writePng (render (about), folder.getChildFile ("about-panel@2x.png"));

    if (auto* link = dynamic_cast<velmor::TextLink*> (about.findChildWithID ("licensesLink")))
    {
        // Calls the link's handler as a click would, then renders the same panel again in the
        // state the handler leaves it in. After an earlier failure `ok` skips the write.
        link->onClick();
        ok = ok && writePng (render (about), folder.getChildFile ("about-licenses@2x.png"));
    }

    // Detaches the look and feel before either object is destroyed; JUCE expects none to be in use
    // when it goes.
    about.setLookAndFeel (nullptr);
    return ok ? 0 : 1;
}
