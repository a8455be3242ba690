#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

// Fuzzing runs many short inputs under AddressSanitizer, each allocating much and briefly. A quarantine
// of 16 MB instead of 256 MB (freed blocks still wait there, so a use after free is still caught while
// it is recent) and allocation stacks of 8 frames instead of 30 keep each run cheap.
extern "C" const char* __asan_default_options()
{
    return "quarantine_size_mb=16:malloc_context_size=8";
}

namespace undulor::fuzz
{
/** Stops the run so that libFuzzer reports the input and saves it. */
[[noreturn]] inline void fail (const char* what)
{
    std::fprintf (stderr, "Fuzz check failed: %s\n", what);
    std::fflush (stderr);
    __builtin_trap();
}

inline void check (bool condition, const char* what)
{
    if (! condition)
        fail (what);
}

/** As check, with the values involved printed first. */
inline void check (bool condition, const char* what, const juce::String& details)
{
    if (! condition)
    {
        std::fprintf (stderr, "%s\n", details.toRawUTF8());
        fail (what);
    }
}

/** A JUCE assertion during a run means JUCE was used wrongly: it fails the run like a crash. */
class AssertionsFailRuns : public juce::Logger
{
public:
    bool inRun = false;

private:
    void logMessage (const juce::String& message) override
    {
        std::fprintf (stderr, "%s\n", message.toRawUTF8());

        if (inRun && message.startsWith ("JUCE Assertion failure"))
            fail ("JUCE assertion");
    }
};

inline AssertionsFailRuns* assertionLogger = nullptr;
inline juce::ScopedJuceInitialiser_GUI* juceInitialiser = nullptr;
inline void (*releaseTargetObjects)() = nullptr;

/** JUCE's GUI side (timers, the message queue, fonts) and the assertion logger, for the whole process. */
inline void initialiseJuce()
{
    juceInitialiser = new juce::ScopedJuceInitialiser_GUI();
    assertionLogger = new AssertionsFailRuns();
    juce::Logger::setCurrentLogger (assertionLogger);
}

/** Call at the end of LLVMFuzzerInitialize: at exit, `release` deletes the target's long-lived objects
    and JUCE shuts down, before JUCE's leak detector (a static, made earlier) looks for what is left. */
inline void releaseAtExit (void (*release)())
{
    releaseTargetObjects = release;
    std::atexit (
        []
        {
            if (releaseTargetObjects != nullptr)
                releaseTargetObjects();

            delete juceInitialiser;
            juce::Logger::setCurrentLogger (nullptr);
            delete assertionLogger;
        });
}

template <typename Object>
inline Object* longLived = nullptr;

/** For LLVMFuzzerInitialize: JUCE and the assertion logger, then the target's one long-lived object
    (its instance under test, say), deleted at exit before JUCE shuts down. */
template <typename Object>
Object* initialiseWith()
{
    initialiseJuce();
    longLived<Object> = new Object();
    releaseAtExit ([] { delete longLived<Object>; });
    return longLived<Object>;
}

/** The music a target plays after each input: a 220 Hz sine at half scale, its phase running on from
    one block (and one input) to the next. The second channel plays it inverted. */
class TestTone
{
public:
    explicit TestTone (double sampleRate) : step (2.0 * juce::MathConstants<double>::pi * 220.0 / sampleRate) {}

    float next()
    {
        const auto sample = (float) (0.5 * std::sin (phase));
        phase = std::fmod (phase + step, 2.0 * juce::MathConstants<double>::pi);
        return sample;
    }

private:
    double step;
    double phase = 0.0;
};

/** Marks one run: JUCE assertions fail it. */
struct Run
{
    Run()
    {
        assertionLogger->inRun = true;
    }
    ~Run()
    {
        assertionLogger->inRun = false;
    }
    Run (const Run&) = delete;
    Run& operator= (const Run&) = delete;
};
} // namespace undulor::fuzz
