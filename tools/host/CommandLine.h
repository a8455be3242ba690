#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <stdexcept>

namespace undulor::host
{
/** A problem that ends the program: its message is the one line the user sees. */
struct ToolError : std::runtime_error
{
    explicit ToolError (const juce::String& message);
};

/** A command line the program does not take (an unknown option, a value outside what it supports):
    the same one line, and exit status 2. */
struct UsageError : ToolError
{
    using ToolError::ToolError;
};

/** A program's exit statuses for the errors that end it. */
struct ErrorStatuses
{
    int toolError = 1;  // any ToolError but a UsageError
    int usageError = 1; // a UsageError
};

/** The whole of a program's main: returns what `run` returns, or, when it throws a ToolError, writes
    "program: message" to stderr and returns the status `statuses` gives that error. */
int runTool (const char* program, const std::function<int()>& run, ErrorStatuses statuses = {});

/** The arguments after the subcommand: options are taken out one by one, and whatever is left must
    be positional. Options are written "--name value" or "--name=value". */
class Arguments
{
public:
    explicit Arguments (juce::StringArray arguments);

    /** The option's value, or nothing when it is absent; an option given without a value is an error. */
    std::optional<juce::String> take (const juce::String& option);

    /** True when the flag is present (and removes it). */
    bool takeFlag (const juce::String& flag);

    /** The option's value as a number limited to [minimum, maximum]; text that is not a number is
        an error. */
    std::optional<double> takeNumber (const juce::String& option, double minimum, double maximum);

    /** The option's value as a number in [minimum, maximum]: text that is not a number, or a number
        outside the range, is a UsageError. */
    std::optional<double> takeNumberWithin (const juce::String& option, double minimum, double maximum);

    /** As takeNumberWithin, for a whole number. */
    std::optional<int> takeWholeNumberWithin (const juce::String& option, int minimum, int maximum);

    /** The positional arguments. Fails on anything left that looks like an option. */
    juce::StringArray takePositional();

private:
    juce::StringArray args;
};

/** Reads a whole number or decimal; nothing when the text is not one. */
std::optional<double> parseNumber (const juce::String& text);
} // namespace undulor::host
