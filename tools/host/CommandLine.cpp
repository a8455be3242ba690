/*
 * Turns a tool's arguments into checked values and its exceptions into one line on stderr and an
 * exit status. Each take call removes what it matched from the shared argument list, so the order
 * matters: options and flags first, takePositional() last, since it treats any remaining "--"
 * argument as unknown. The number methods build on take() and parseNumber(), and the errors they
 * throw are meant to reach runTool().
 */
#include "host/CommandLine.h"

#include <cmath>
#include <iostream>
#include <utility>

namespace undulor::host
{
ToolError::ToolError (const juce::String& message) : std::runtime_error (message.toStdString()) {}

// UsageError derives from ToolError, so it has to be caught first or its own status would never be
// used. Other exceptions pass through.
int runTool (const char* program, const std::function<int()>& run, ErrorStatuses statuses)
{
    try
    {
        return run();
    }
    catch (const UsageError& error)
    {
        std::cerr << program << ": " << error.what() << std::endl;
        return statuses.usageError;
    }
    catch (const ToolError& error)
    {
        std::cerr << program << ": " << error.what() << std::endl;
        return statuses.toolError;
    }
}

Arguments::Arguments (juce::StringArray arguments) : args (std::move (arguments)) {}

// Takes the first match only; a repeated option stays in the list for a later call. In the "="
// form the value may be empty or contain further "=" signs. In the two-argument form the next
// argument is taken whatever it looks like, even if it starts with "--".
std::optional<juce::String> Arguments::take (const juce::String& option)
{
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];

        if (arg.startsWith (option + "="))
        {
            const auto value = arg.fromFirstOccurrenceOf ("=", false, false);
            args.remove (i);
            return value;
        }

        if (arg == option)
        {
            if (i + 1 >= args.size())
                throw ToolError (option + " needs a value");

            // Copied before the removal, because `arg` and the array's elements are no longer
            // valid references afterwards.
            const auto value = args[i + 1];
            args.removeRange (i, 2);
            return value;
        }
    }

    return std::nullopt;
}

bool Arguments::takeFlag (const juce::String& flag)
{
    const int index = args.indexOf (flag);

    if (index < 0)
        return false;

    args.remove (index);
    return true;
}

// Out-of-range numbers are pulled to the nearest limit, not refused: 150 with a range of 0 to 100
// returns 100. takeNumberWithin() refuses them instead.
std::optional<double> Arguments::takeNumber (const juce::String& option, double minimum, double maximum)
{
    const auto text = take (option);

    if (! text.has_value())
        return std::nullopt;

    const auto number = parseNumber (*text);

    if (! number.has_value())
        throw ToolError (option + " takes a number, not '" + *text + "'");

    return juce::jlimit (minimum, maximum, *number);
}

namespace
{
// Whole values lose their decimals, so 48000.0 shows as "48000". The size limit keeps the cast
// within what an int64 can hold.
juce::String showNumber (double value)
{
    return value == std::floor (value) && std::abs (value) < 1.0e15 ? juce::String ((juce::int64) value)
                                                                    : juce::String (value);
}

[[noreturn]] void outOfRange (const juce::String& option, double minimum, double maximum, const juce::String& text)
{
    throw UsageError (option + " takes " + showNumber (minimum) + " to " + showNumber (maximum) + ", not '" +
                      text.trim() + "'");
}
} // namespace

std::optional<double> Arguments::takeNumberWithin (const juce::String& option, double minimum, double maximum)
{
    const auto text = take (option);

    if (! text.has_value())
        return std::nullopt;

    const auto number = parseNumber (*text);

    if (! number.has_value())
        throw UsageError (option + " takes a number, not '" + *text + "'");

    if (*number < minimum || *number > maximum)
        outOfRange (option, minimum, maximum, *text);

    return *number;
}

std::optional<int> Arguments::takeWholeNumberWithin (const juce::String& option, int minimum, int maximum)
{
    const auto text = take (option);

    if (! text.has_value())
        return std::nullopt;

    const auto number = parseNumber (*text);

    // Judged by value, not spelling: "3.0" is accepted as 3, "2.5" is refused.
    if (! number.has_value() || *number != std::floor (*number))
        throw UsageError (option + " takes a whole number, not '" + *text + "'");

    if (*number < minimum || *number > maximum)
        outOfRange (option, minimum, maximum, *text);

    // The range check above guarantees that the value fits an int.
    return (int) *number;
}

// "--gain=3" left over is reported as "unknown option --gain". An argument with a single dash
// counts as positional. On success the list is left empty.
juce::StringArray Arguments::takePositional()
{
    for (const auto& arg : args)
        if (arg.startsWith ("--"))
            throw ToolError ("unknown option " + arg.upToFirstOccurrenceOf ("=", false, false));

    return std::exchange (args, {});
}

std::optional<double> parseNumber (const juce::String& text)
{
    const auto trimmed = text.trim();

    // The character filter keeps out words such as "inf" and "nan", which JUCE's reader would
    // accept.
    if (! trimmed.containsAnyOf ("0123456789") || ! trimmed.containsOnly ("0123456789.-+eE"))
        return std::nullopt;

    auto chars = trimmed.getCharPointer();
    const double value = juce::CharacterFunctions::readDoubleValue (chars);

    // The reader moves `chars` past what it understood, so anything left means the text was not
    // one number: "1-2" stops after the 1 and is refused. A number too large for a double is
    // refused as well.
    if (! chars.isEmpty() || ! std::isfinite (value))
        return std::nullopt;

    return value;
}
} // namespace undulor::host
