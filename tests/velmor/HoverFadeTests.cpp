/*
 * Drives HoverFade by calling its timer callback by hand, so the fades are counted in ticks and do
 * not depend on the clock. setHovered chooses the target and starts the timer, each tick moves
 * amount one step and reports through onChange, and the timer stops once the target is reached.
 * reset skips the steps and goes straight to zero.
 */
#include "velmor/HoverFade.h"

#include <gtest/gtest.h>

namespace velmor
{
namespace
{
// Steps the fade as its timer would until it stops; returns the number of ticks.
int runToRest (HoverFade& fade, int limit = 100)
{
    int ticks = 0;

    // The limit keeps a fade that never stops from hanging the test; the tick count is then 100
    // and the caller's comparison fails.
    while (fade.isTimerRunning() && ticks < limit)
    {
        fade.timerCallback();
        ++ticks;
    }

    return ticks;
}

TEST (HoverFade, FullFadesTakeTheirDurationAt60Hz)
{
    struct Case
    {
        double seconds;
        float step;
        int ticks;
    };

    // At 60 ticks a second, 0.2 s is 12 ticks of 1/12 and 0.3 s is 18 ticks of 1/18.
    const Case cases[] = { { 0.2, 1.0f / 12.0f, 12 }, { 0.3, 1.0f / 18.0f, 18 } };

    for (const auto& c : cases)
    {
        HoverFade fade;
        fade.seconds = c.seconds;
        int changes = 0;
        fade.onChange = [&changes] { ++changes; };

        fade.setHovered (true);
        ASSERT_TRUE (fade.isTimerRunning());
        fade.timerCallback();
        EXPECT_FLOAT_EQ (fade.amount, c.step) << c.seconds;

        // The 1 is the tick already made by hand above.
        EXPECT_EQ (1 + runToRest (fade), c.ticks) << c.seconds << " s in";
        // Compared exactly: adding 1/12 twelve times may miss 1 by a rounding error, so the fade
        // has to land on its end value.
        EXPECT_EQ (fade.amount, 1.0f);
        EXPECT_EQ (changes, c.ticks) << "one repaint per tick";

        fade.setHovered (false);
        EXPECT_EQ (runToRest (fade), c.ticks) << c.seconds << " s out";
        EXPECT_EQ (fade.amount, 0.0f);
        EXPECT_FALSE (fade.isTimerRunning());
    }
}

TEST (HoverFade, ReversalHalfWayContinuesFromTheCurrentAmount)
{
    HoverFade fade;
    fade.setHovered (true);

    for (int i = 0; i < 6; ++i)
        fade.timerCallback();

    EXPECT_NEAR (fade.amount, 0.5f, 1.0e-6f);

    fade.setHovered (false);
    fade.timerCallback();
    EXPECT_NEAR (fade.amount, 5.0f / 12.0f, 1.0e-6f);
    // From 6/12 down to 0 takes six ticks, not a full twelve, because the reversal keeps the
    // amount it had.
    EXPECT_EQ (1 + runToRest (fade), 6);
    EXPECT_EQ (fade.amount, 0.0f);
}

TEST (HoverFade, SettingTheSameTargetDoesNotRestartTheFade)
{
    HoverFade fade;
    // A new fade is already not hovered, so this is a repeated target too.
    fade.setHovered (false);
    EXPECT_FALSE (fade.isTimerRunning());

    fade.setHovered (true);
    runToRest (fade);
    fade.setHovered (true);
    EXPECT_FALSE (fade.isTimerRunning());
    EXPECT_EQ (fade.amount, 1.0f);
}

TEST (HoverFade, ResetDropsToZeroAtOnce)
{
    HoverFade fade;
    int changes = 0;
    fade.onChange = [&changes] { ++changes; };

    fade.setHovered (true);
    for (int i = 0; i < 4; ++i)
        fade.timerCallback();

    // Forgets the four ticks' notifications, so that the count below is the reset's own.
    changes = 0;
    fade.reset();
    EXPECT_EQ (fade.amount, 0.0f);
    EXPECT_FALSE (fade.hovered);
    EXPECT_FALSE (fade.isTimerRunning());
    EXPECT_EQ (changes, 1);

    // Hovering again starts a fresh fade from 0.
    fade.setHovered (true);
    EXPECT_TRUE (fade.isTimerRunning());
}
} // namespace
} // namespace velmor
