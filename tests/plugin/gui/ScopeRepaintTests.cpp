// The open editor repaints only what changed: the scope's area when new audio arrived or a shown
// value moved, nothing at all otherwise; no other part of the window repaints with the ticks, and
// the kit's animation timers run only while something animates. The scope's own drawing (an image
// of its fixed parts with the traces written into it) matches JUCE's vector drawing.
#include "tests/plugin/EditorTestSupport.h"
#include "tests/plugin/ScopeTestSupport.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

namespace
{
using namespace undulor::test;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// A chord with a little noise, both channels apart.
void fillBlock (juce::AudioBuffer<float>& block, long long& sample)
{
    for (int i = 0; i < block.getNumSamples(); ++i, ++sample)
    {
        const double t = (double) sample / sampleRate;
        const auto chord = (float) (0.3 * std::sin (juce::MathConstants<double>::twoPi * 220.0 * t) +
                                    0.2 * std::sin (juce::MathConstants<double>::twoPi * 329.63 * t));
        block.setSample (0, i, chord);
        block.setSample (1, i, 0.7f * chord);
    }
}

// Turns the message loop for a while, so that the real timers (the scope's, the processor's, the
// kit's) fire as they would in a host.
void runMessageLoop (std::chrono::milliseconds duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end)
    {
        dispatchPendingMessages();
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
}

/** An editor on a processor that plays, in a window that records what it is asked to repaint. */
class OpenEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
        editor.reset (dynamic_cast<UndulorEditor*> (static_cast<juce::AudioProcessor&> (processor).createEditor()));
        screen = std::make_unique<OnScreen> (*editor);
        dispatchPendingMessages();
    }

    void TearDown() override
    {
        screen.reset();
        editor.reset();
        dispatchPendingMessages();
        processor.releaseResources();
    }

    void play (int blocks)
    {
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b)
        {
            fillBlock (block, played);
            processor.processBlock (block, midi);
        }
    }

    std::vector<juce::Rectangle<int>>& repainted()
    {
        return static_cast<FakePeer&> (screen->peer()).repainted;
    }

    ScopeView& scope()
    {
        return UndulorPanelInspector (editor->getPanel()).scopeView();
    }

    juce::Rectangle<int> scopeArea()
    {
        return screen->getLocalArea (&scope(), scope().getLocalBounds().toFloat()).getSmallestIntegerContainer();
    }

    UndulorProcessor processor;
    std::unique_ptr<UndulorEditor> editor;
    std::unique_ptr<OnScreen> screen;
    long long played = 0;
};

TEST_F (OpenEditor, ATickRepaintsTheScopeAfterNewAudioAndNothingWithout)
{
    ScopeViewInspector inspector (scope());

    for (const float scale : { 1.0f, 2.0f, 0.75f })
    {
        SCOPED_TRACE (scale);
        editor->setSize (juce::roundToInt (680.0f * scale), juce::roundToInt (460.0f * scale));
        screen->setSize (editor->getWidth(), editor->getHeight());
        play (4);
        inspector.tick();
        repainted().clear();

        // Nothing new: a tick asks for nothing.
        for (int tick = 0; tick < 10; ++tick)
            inspector.tick();
        EXPECT_TRUE (repainted().empty());

        // A block arrived: one repaint of the scope's area and of nothing else, once.
        for (int round = 0; round < 3; ++round)
        {
            play (1);
            inspector.tick();
            inspector.tick();
            ASSERT_EQ (repainted().size(), 1u);
            EXPECT_EQ (repainted().front(), scopeArea());
            repainted().clear();
        }
    }
}

// A new frame goes to the screen in the tick that drew it: the window's own refresh tick has the
// scope's rate on a 60 Hz display, and JUCE fires two timers of one period in turn, so every other
// frame would otherwise wait a tick and hold the next one back (30 frames a second). A tick with
// nothing new paints nothing.
TEST_F (OpenEditor, ATickThatDrawsAFramePaintsItAtOnce)
{
    ScopeViewInspector inspector (scope());
    auto& peer = static_cast<FakePeer&> (screen->peer());
    play (4);
    inspector.tick();

    for (int round = 0; round < 3; ++round)
    {
        repainted().clear();
        peer.paintsForced = 0;
        play (1);
        inspector.tick();
        EXPECT_EQ (peer.paintsForced, 1);
        EXPECT_EQ (peer.repaintedBeforeForcedPaint, 1u) << "the paint comes after the scope asked for its area";

        for (int tick = 0; tick < 5; ++tick)
            inspector.tick();
        EXPECT_EQ (peer.paintsForced, 1) << "ticks with nothing new paint nothing";
    }
}

// With the real timers running, the window is asked to repaint the scope and only the scope while
// audio arrives, and nothing at all once it stops.
TEST_F (OpenEditor, OnlyTheScopeRepaintsWhileAudioArrivesAndNothingWhenItStops)
{
    editor->getBadge().stopTimer(); // (no badge at the first size anyway)
    runMessageLoop (std::chrono::milliseconds (100));
    repainted().clear();

    for (int step = 0; step < 20; ++step)
    {
        play (2);
        runMessageLoop (std::chrono::milliseconds (20));
    }

    EXPECT_FALSE (repainted().empty());
    for (const auto& area : repainted())
        EXPECT_TRUE (scopeArea().contains (area)) << area.toString() << " outside the scope";

    runMessageLoop (std::chrono::milliseconds (50));
    repainted().clear();
    runMessageLoop (std::chrono::milliseconds (300));
    EXPECT_TRUE (repainted().empty()) << repainted().size() << " repaints with nothing playing";
}

TEST_F (OpenEditor, NoAnimationTimerRunsWhenNothingAnimates)
{
    runMessageLoop (std::chrono::milliseconds (50));
    UndulorPanelInspector panel (editor->getPanel());

    const auto anyFadeRunning = [&]
    {
        bool running = panel.infoButton().hover.isTimerRunning();
        for (auto* knob :
             { &panel.rateKnob(), &panel.divisionKnob(), &panel.widthKnob(), &panel.depthKnob(), &panel.outputKnob() })
            running = running || knob->hover.isTimerRunning();
        for (auto* selector : { &panel.syncSelector(), &panel.waveformSelector(), &panel.typeSelector() })
            for (int i = 0; i < selector->getNumSegments(); ++i)
                running = running || selector->getFade (i).isTimerRunning();
        return running;
    };

    EXPECT_FALSE (anyFadeRunning());
    EXPECT_FALSE (editor->getBadge().isTimerRunning());

    // A hover animates, then its timer stops again.
    screen->moveMouseTo (screen->centreOf (panel.depthKnob()));
    EXPECT_TRUE (panel.depthKnob().hover.isTimerRunning());
    for (int tick = 0; tick < 100 && panel.depthKnob().hover.isTimerRunning(); ++tick)
        panel.depthKnob().hover.timerCallback();
    EXPECT_FALSE (anyFadeRunning());

    // So does the size badge after a resize.
    editor->setSize (1020, 690);
    EXPECT_TRUE (editor->getBadge().isTimerRunning());
    for (int tick = 0; tick < 100 && editor->getBadge().isTimerRunning(); ++tick)
        editor->getBadge().timerCallback();
    EXPECT_FALSE (editor->getBadge().isTimerRunning());
    EXPECT_FALSE (editor->getBadge().isVisible());
}

// The tooltip window asks the windowing system where the pointer is several times a second: it
// exists while the pointer is over the editor, from one control to the next, and goes when it leaves.
TEST_F (OpenEditor, TheTooltipWindowExistsOnlyWhileThePointerIsOverTheEditor)
{
    UndulorPanelInspector panel (editor->getPanel());
    dispatchPendingMessages();
    EXPECT_EQ (panel.tooltipWindow(), nullptr);

    screen->moveMouseTo (screen->centreOf (scope()));
    dispatchPendingMessages();
    auto* tips = panel.tooltipWindow();
    ASSERT_NE (tips, nullptr);

    screen->moveMouseTo (screen->centreOf (panel.depthKnob()));
    dispatchPendingMessages();
    EXPECT_EQ (panel.tooltipWindow(), tips);

    screen->moveMouseTo ({ -200.0f, -200.0f });
    dispatchPendingMessages();
    EXPECT_EQ (panel.tooltipWindow(), nullptr);

    screen->moveMouseTo (screen->centreOf (panel.outputKnob()));
    dispatchPendingMessages();
    EXPECT_NE (panel.tooltipWindow(), nullptr);
}

// Every value the picture shows asks for one repaint when it changes, and only one.
TEST_F (ScopeFixture, EveryShownValueAsksForOneRepaintWhenItChanges)
{
    ScopeViewInspector inspector (*view);

    struct Change
    {
        const char* name;
        std::function<void()> apply;
    };

    const Change changes[] = {
        { "full-rate write count", [this] { processor.scopeFullWritePos.fetch_add (512); } },
        { "full-rate restart", [this] { processor.scopeFullRestartPos.fetch_add (1); } },
        { "decimated write count", [this] { processor.scopeDecimatedWritePos.fetch_add (64); } },
        { "decimated restart", [this] { processor.scopeDecimatedRestartPos.fetch_add (1); } },
        { "mode", [this] { setMode (undulor::panMode); } },
        { "window", [this] { processor.scopeMs[3].store (5000.0f); } },
        // Half the circle away: an instance starts at a random whole degree, 0.3 among them.
        { "accent", [this] { processor.accentHue.store (std::fmod (processor.accentHue.load() + 0.5f, 1.0f)); } },
        { "level", [this] { processor.displayVolumeGain.store (0.5f); } },
        { "pitch", [this] { processor.displayPitchSemitones.store (0.25f); } },
        { "pan", [this] { processor.displayPan.store (-0.5f); } },
        { "phase", [this] { processor.displayPhase.store (0.5f); } },
        { "a NaN level (equal to itself here)", [this] { processor.displayPan.store (std::nanf ("")); } },
        { "latency", [this] { processor.scopeLatencySamples.store (768); } },
        { "sample rate", [this] { processor.scopeSampleRate.store (96000.0); } },
    };

    inspector.tick();

    for (const auto& change : changes)
    {
        SCOPED_TRACE (change.name);
        const auto before = inspector.framesAsked();
        inspector.tick();
        EXPECT_EQ (inspector.framesAsked(), before);

        change.apply();
        inspector.tick();
        inspector.tick();
        EXPECT_EQ (inspector.framesAsked(), before + 1);
    }

    // A picture painted for other reasons (a resize, an overlapping window) counts as shown.
    processor.scopeFullWritePos.fetch_add (512);
    paint();
    const auto afterPaint = inspector.framesAsked();
    inspector.tick();
    EXPECT_EQ (inspector.framesAsked(), afterPaint);
}

// Half a second without anything new and the timer only looks ten times a second; the first new
// block brings back 60 frames a second at once.
TEST_F (ScopeFixture, PollsSlowlyWhileNothingArrivesAndAtSixtyHertzAgainWhenItDoes)
{
    ScopeViewInspector inspector (*view);
    inspector.tick();
    EXPECT_GE (inspector.timerHz(), 60);

    for (int round = 0; round < 2; ++round)
    {
        for (int tick = 0; tick < 29; ++tick)
            inspector.tick();
        EXPECT_GE (inspector.timerHz(), 60) << "before half a second";

        inspector.tick();
        EXPECT_EQ (inspector.timerHz(), 10);

        const auto asked = inspector.framesAsked();
        processor.scopeFullWritePos.fetch_add (512);
        inspector.tick();
        EXPECT_EQ (inspector.framesAsked(), asked + 1);
        EXPECT_GE (inspector.timerHz(), 60);
    }
}

// A frame drawn ahead that nothing paints (the window hidden or covered) is not followed by another:
// the ticks wait for it, slow down after half a second, and go back to 60 Hz once it is painted
// and new audio arrives.
TEST_F (ScopeFixture, AFrameNotYetPaintedHoldsTheNextOneBack)
{
    ScopeViewInspector inspector (*view);
    writeFullRate (
        1, 3000, [] (long long c) { return 0.3f * (float) std::sin ((double) c * 0.05); },
        [] (long long) { return 0.0f; });
    publishFullRate (3000, 1);
    paint (2.0f);

    processor.scopeFullWritePos.fetch_add (512);
    const auto asked = inspector.framesAsked();
    inspector.tick();
    ASSERT_EQ (inspector.framesAsked(), asked + 1);

    for (int tick = 0; tick < 30; ++tick)
    {
        processor.scopeFullWritePos.fetch_add (512);
        inspector.tick();
    }

    EXPECT_EQ (inspector.framesAsked(), asked + 1);
    EXPECT_EQ (inspector.timerHz(), 10);

    paint (2.0f);
    processor.scopeFullWritePos.fetch_add (512);
    inspector.tick();
    EXPECT_EQ (inspector.framesAsked(), asked + 2);
    EXPECT_GE (inspector.timerHz(), 60);
}

// The view covers every pixel of its area itself (it is opaque: the panel behind it is not
// painted again when it repaints), at the editor's scales and at one between them.
TEST_F (ScopeFixture, PaintsEveryPixelOfItsArea)
{
    for (const int mode : { undulor::volumeMode, undulor::phaseMode, undulor::pitchMode, undulor::panMode })
    {
        setMode (mode);
        for (const float scale : { 0.75f, 1.0f, 1.37f, 2.0f })
        {
            SCOPED_TRACE (juce::String (mode) + " at " + juce::String (scale));
            juce::Image image (juce::Image::ARGB, (int) std::floor (640.0f * scale), (int) std::floor (193.0f * scale),
                               true);
            {
                juce::Graphics g (image);
                g.fillAll (juce::Colour (0xffff00ff));
                g.addTransform (juce::AffineTransform::scale (scale));
                view->paint (g);
            }

            int uncovered = 0;
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    if (image.getPixelAt (x, y).getGreen() < 8 && image.getPixelAt (x, y).getRed() > 0x80)
                        ++uncovered;

            EXPECT_TRUE (view->isOpaque());
            EXPECT_EQ (uncovered, 0);
        }
    }
}

/** The largest channel difference between two pictures, and how many pixels differ by more than
    `tolerance`. */
std::pair<int, int> difference (const juce::Image& a, const juce::Image& b, int tolerance)
{
    int largest = 0;
    int differing = 0;
    for (int y = 0; y < a.getHeight(); ++y)
    {
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y);
            const auto q = b.getPixelAt (x, y);
            const int d = std::max ({ std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                      std::abs (p.getBlue() - q.getBlue()) });
            largest = std::max (largest, d);
            differing += d > tolerance ? 1 : 0;
        }
    }
    return { largest, differing };
}

// Once a picture came from the view's image, a tick with new audio draws the next frame and asks to
// repaint only where traces were or are now and the live value's track. Painting just those areas
// over the last picture must give the very pixels of a whole new picture, whether the traces grew,
// shrank or moved, as polylines or as columns.
TEST_F (ScopeFixture, ATickRepaintsWhereTracesWereOrAreAndThatEqualsAWholePicture)
{
    ScopeViewInspector inspector (*view);
    struct Case
    {
        int mode;
        float ms;
    };
    const Case cases[] = { { undulor::volumeMode, 20.0f },    { undulor::volumeMode, 2000.0f },
                           { undulor::volumeMode, 10000.0f }, { undulor::phaseMode, 20.0f },
                           { undulor::pitchMode, 25.0f },     { undulor::panMode, 10000.0f } };
    const float levels[] = { 0.1f, 0.15f, 0.05f, 0.8f, 0.1f };

    long long fullCount = 200000;
    long long decimatedCount = 40000;
    const auto write = [&] (float level)
    {
        const Signal input = [level] (long long c) { return level * (float) std::sin ((double) c * 0.021); };
        fullCount += 800;
        decimatedCount += 100;
        writeFullRate (fullCount - Rings::fullMask, fullCount, input, [&] (long long c) { return 0.7f * input (c); });
        writeDecimated (decimatedCount - Rings::decimatedMask, decimatedCount, level);
        publishFullRate (fullCount, 1);
        publishDecimated (decimatedCount, 0);
        processor.displayVolumeGain.store (1.0f - level);
        processor.displayPitchSemitones.store (level);
        processor.displayPan.store (level - 0.4f);
        processor.displayPhase.store (level);
    };

    for (const auto& c : cases)
    {
        setMode (c.mode);
        processor.scopeMs[(size_t) c.mode].store (c.ms);

        for (const float scale : { 1.0f, 2.0f })
        {
            write (levels[0]);
            auto screen = paint (scale);

            for (size_t step = 1; step < std::size (levels); ++step)
            {
                SCOPED_TRACE (juce::String (c.mode) + ", " + juce::String (c.ms) + " ms at " + juce::String (scale) +
                              ", step " + juce::String ((int) step));
                write (levels[step]);
                inspector.tick();

                const auto& asked = inspector.askedLastTick();
                long long askedArea = 0;
                for (const auto& area : asked)
                    askedArea += (long long) area.getWidth() * area.getHeight();
                ASSERT_FALSE (asked.isEmpty());
                EXPECT_TRUE (view->getLocalBounds().contains (asked.getBounds()));
                if (levels[step] + levels[step - 1] < 0.5f)
                {
                    EXPECT_LT (askedArea * 2, (long long) view->getWidth() * view->getHeight()) << "quiet traces";
                }

                {
                    juce::Graphics g (screen);
                    g.addTransform (juce::AffineTransform::scale (scale));
                    g.reduceClipRegion (asked);
                    view->paint (g);
                }

                const auto whole = paint (scale);
                const auto [largest, differing] = difference (screen, whole, 0);
                EXPECT_EQ (differing, 0) << "largest difference " << largest;
            }
        }
    }
}

// As audio arrives, min/max columns one pixel wide move on by whole pixels and only the new ones are
// drawn: after several frames the picture must be the very one a view drawing the same audio afresh
// shows, from the full-rate rings and from the decimated ones, in one lane and in two.
TEST_F (ScopeFixture, ColumnsMovedOnEqualColumnsDrawnAfresh)
{
    ScopeViewInspector inspector (*view);
    const Signal input = [] (long long c)
    {
        const double t = (double) c;
        return (float) ((0.5 + 0.3 * std::sin (t * 0.00021)) * std::sin (t * 0.0131) + 0.1 * std::sin (t * 0.97));
    };
    const Signal output = [&] (long long c) { return 0.6f * input (c + 3); };

    long long fullCount = 1;
    long long decimatedCount = 1;
    const auto append = [&] (long long samples)
    {
        writeFullRate (fullCount, fullCount + samples, input, output);
        auto& r = rings();
        for (long long frame = decimatedCount; frame < (fullCount + samples) / 8; ++frame)
        {
            const auto slot = (size_t) (frame & Rings::decimatedMask);
            const float v = input (frame * 8);
            for (auto* ring : { &r.inputMin, &r.outputMin, &r.leftMin, &r.rightMin })
                (*ring)[slot] = v - 0.1f - 0.1f * std::abs (v);
            for (auto* ring : { &r.inputMax, &r.outputMax, &r.leftMax, &r.rightMax })
                (*ring)[slot] = v + 0.05f;
        }
        fullCount += samples;
        decimatedCount = fullCount / 8;
        publishFullRate (fullCount, 1);
        publishDecimated (decimatedCount, 1);
    };
    append (Rings::fullMask);

    struct Case
    {
        int mode;
        float ms;
    };
    const Case cases[] = { { undulor::volumeMode, 2000.0f }, { undulor::volumeMode, 10000.0f },
                           { undulor::pitchMode, 2000.0f },  { undulor::phaseMode, 1000.0f },
                           { undulor::panMode, 2000.0f },    { undulor::panMode, 10000.0f } };

    for (const auto& c : cases)
    {
        setMode (c.mode);
        processor.scopeMs[(size_t) c.mode].store (c.ms);

        for (const float scale : { 1.0f, 2.0f })
        {
            SCOPED_TRACE (juce::String (c.mode) + ", " + juce::String (c.ms) + " ms at " + juce::String (scale));
            paint (scale);
            const auto scrolledBefore = inspector.framesScrolled();

            // Steps of a few columns and of none (less than a column's worth of audio).
            for (const long long step : { 800LL, 1700LL, 23LL, 4100LL, 800LL, 960LL })
            {
                append (step);
                inspector.tick();
                paint (scale);
            }

            EXPECT_GE (inspector.framesScrolled() - scrolledBefore, 5);

            ScopeView fresh (processor);
            fresh.setSize (view->getWidth(), view->getHeight());
            const auto [largest, differing] = difference (paint (scale), paintView (fresh, scale), 0);
            EXPECT_EQ (differing, 0) << "largest difference " << largest;
        }
    }
}

// The traces written pixel by pixel look like JUCE's strokes and rectangles: the same picture but
// for a soft edge here and there, in every mode, drawing and scale.
TEST_F (ScopeFixture, PixelDrawingMatchesVectorDrawing)
{
    constexpr long long fullCount = 1000000;
    constexpr long long decimatedCount = 200000;
    const Signal input = [] (long long c)
    { return (float) (0.6 * std::sin ((double) c * 0.013) + 0.2 * std::sin ((double) c * 0.171)); };
    writeFullRate (fullCount - Rings::fullMask, fullCount, input, [&] (long long c) { return 0.7f * input (c); });
    auto& r = rings();
    for (long long frame = decimatedCount - Rings::decimatedMask; frame < decimatedCount; ++frame)
    {
        const auto slot = (size_t) (frame & Rings::decimatedMask);
        const float v = input (frame * 8);
        for (auto* ring : { &r.inputMin, &r.outputMin, &r.leftMin, &r.rightMin })
            (*ring)[slot] = v - 0.2f;
        for (auto* ring : { &r.inputMax, &r.outputMax, &r.leftMax, &r.rightMax })
            (*ring)[slot] = v + 0.2f;
    }
    publishFullRate (fullCount, 1);
    publishDecimated (decimatedCount, 0);

    struct Case
    {
        int mode;
        float ms;
    };
    const Case cases[] = { { undulor::volumeMode, 20.0f },    { undulor::volumeMode, 2000.0f },
                           { undulor::volumeMode, 10000.0f }, { undulor::phaseMode, 20.0f },
                           { undulor::pitchMode, 25.0f },     { undulor::panMode, 50.0f },
                           { undulor::panMode, 10000.0f } };

    for (const auto& c : cases)
    {
        setMode (c.mode);
        processor.scopeMs[(size_t) c.mode].store (c.ms);

        for (const float scale : { 0.75f, 1.0f, 2.0f })
        {
            SCOPED_TRACE (juce::String (c.mode) + ", " + juce::String (c.ms) + " ms at " + juce::String (scale));
            const auto pixels = paint (scale);
            juce::Image vectors (juce::Image::ARGB, pixels.getWidth(), pixels.getHeight(), true);
            {
                juce::Graphics g (vectors);
                g.fillAll (backdrop);
                g.addTransform (juce::AffineTransform::scale (scale));
                ScopeViewInspector (*view).paintDirect (g);
            }

            const auto [largest, differing] = difference (pixels, vectors, 48);
            const int total = pixels.getWidth() * pixels.getHeight();
            EXPECT_LT (differing, total / 200) << "largest difference " << largest;
        }
    }
}
} // namespace
