// Crafted component states through the BUILT bundle, each restored in a child process (the crafted
// state runner) so that a crash of the host fails its case instead of ending the test run; and a
// state saved with the host's bypass on restores exactly.

#include "CraftedStates.h"
#include "HostTestSupport.h"
#include "host/ParameterSettings.h"

#include <gtest/gtest.h>

#if ! JUCE_WINDOWS
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;
#endif

namespace
{
using namespace undulor;

struct ChildResult
{
    bool exited = false;
    int status = 0; // the exit status, or the signal that ended it
    juce::String output;
};

#if JUCE_WINDOWS
// A process that Windows ends for an unhandled exception (an access violation, say) exits with the
// exception's code, 0xC0000000 and above: that is the host's crash.
ChildResult runChild (const std::vector<std::string>& arguments)
{
    juce::StringArray command;
    for (const auto& argument : arguments)
        command.add (argument);

    ChildResult result;
    juce::ChildProcess process;
    if (! process.start (command))
    {
        result.output = "cannot start " + command[0];
        return result;
    }

    result.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (120000);
    result.output += process.readAllProcessOutput(); // what reached the pipe after the end was seen
    const auto code = process.getExitCode();
    result.exited = code < 0xC0000000u;
    result.status = (int) code;
    return result;
}
#else
ChildResult runChild (const std::vector<std::string>& arguments)
{
    hosttest::TemporaryFolder folder;
    const auto log = folder.folder.getChildFile ("output.txt");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, 1, log.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC,
                                      0644);
    posix_spawn_file_actions_adddup2 (&actions, 1, 2);

    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back (const_cast<char*> (argument.c_str()));
    argv.push_back (nullptr);

    pid_t pid = 0;
    ChildResult result;
    const int error = posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy (&actions);
    if (error != 0)
    {
        result.output = "cannot start " + juce::String (argv[0]);
        return result;
    }

    int status = 0;
    waitpid (pid, &status, 0);
    result.exited = WIFEXITED (status);
    result.status = result.exited ? WEXITSTATUS (status) : WTERMSIG (status);
    result.output = log.loadFileAsString();
    return result;
}
#endif

std::vector<std::string> caseNames()
{
    std::vector<std::string> names;
    for (const auto& c : crafted::cases ({}))
        names.push_back (c.name);
    return names;
}

class CraftedComponentState : public ::testing::TestWithParam<std::string>
{
};

// Through JUCE's VST3 hosting, the host's state carries the crafted bytes as the component's state:
// the host survives, the plug-in's own state inside is applied (or, when there is none, the settings
// stay), the instance plays finite audio, and a good state restored afterwards comes back exactly.
TEST_P (CraftedComponentState, TheHostSurvivesAndTheInstanceWorksOn)
{
    const auto result = runChild (
        { UNDULOR_TEST_CRAFTED_STATE_RUNNER, hosttest::builtBundle().getFullPathName().toStdString(), GetParam() });

    EXPECT_TRUE (result.exited) << "the host process died of signal " << result.status << "\n" << result.output;
    if (result.exited)
    {
        EXPECT_EQ (result.status, 0) << result.output;
    }
}

INSTANTIATE_TEST_SUITE_P (Table, CraftedComponentState, ::testing::ValuesIn (caseNames()),
                          [] (const auto& param)
                          {
                              auto name = juce::String (param.param).replaceCharacter ('-', '_');
                              return name.toStdString();
                          });

// A state saved with the host's bypass on (kept in the wrapper's private data) restores into another
// instance with bypass on, every value the same, and saves the same bytes again; and off stays off.
TEST (HostBypassState, RestoresExactly)
{
    for (const bool bypassed : { true, false })
    {
        SCOPED_TRACE (bypassed ? "bypass on" : "bypass off");
        auto first = hosttest::loadBuiltBundle();
        auto* bypass = first->getBypassParameter();
        ASSERT_NE (bypass, nullptr);
        host::applySetting (*first, "target=Phase");
        host::applySetting (*first, "phaseDepth=40");
        bypass->setValueNotifyingHost (bypassed ? 1.0f : 0.0f);
        ASSERT_TRUE (hosttest::runHostUntil (
            *first, [&] { return (bypass->getValue() >= 0.5f) == bypassed; }, 2000));

        juce::MemoryBlock saved;
        first->getStateInformation (saved);

        auto second = hosttest::loadBuiltBundle();
        if (! bypassed)
        {
            second->getBypassParameter()->setValueNotifyingHost (1.0f);
            hosttest::runHostUntil (
                *second, [] { return false; }, 100);
        }
        second->setStateInformation (saved.getData(), (int) saved.getSize());

        EXPECT_EQ (second->getBypassParameter()->getValue() >= 0.5f, bypassed);
        EXPECT_EQ (hosttest::parameterValues (*second), hosttest::parameterValues (*first));
        juce::MemoryBlock again;
        second->getStateInformation (again);
        EXPECT_EQ (again, saved);
    }
}
} // namespace
