#pragma once

// The factory presets' names in their text (presets/factory.txt), read without JUCE: parameterised
// tests are registered before JUCE runs, JUCE's leak detector counts objects that outlive it, and the
// lilv tests have no JUCE at all.

#include <fstream>
#include <string>
#include <vector>

namespace undulor::test
{
inline std::vector<std::string> factoryPresetNamesIn (const char* presetText)
{
    std::vector<std::string> names;
    std::ifstream text (presetText);
    for (std::string line; std::getline (text, line);)
        if (line.size() > 2 && line.front() == '[' && line.back() == ']')
            names.push_back (line.substr (1, line.size() - 2));
    return names;
}
} // namespace undulor::test
