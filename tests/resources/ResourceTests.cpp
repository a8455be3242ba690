/*
 * Checks two embedded resource namespaces, first through their lookup functions and then through
 * the content of the documents. A table holds function pointers and expected values per namespace,
 * and the first two tests run the same expectations over each row. Colliding names built by
 * sameHashAs tell the lookup that compares hashes from the one that compares whole names. The
 * remaining tests turn the embedded bytes into strings and examine the SVG, the licence layout and
 * its agreement with installed files.
 */
#include <VelmorAssets.h>
#include <VelmorLicenses.h>

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// The name hash the lookup functions compare: h = 31 h + byte, bytes read as signed chars.
juce::uint32 nameHash (const char* name)
{
    juce::uint32 hash = 0;

    // The signed char cast sign-extends bytes from 0x80 up, so 0xE9 adds 0xFFFFFFE9, and the sum
    // wraps modulo 2^32. An empty name hashes to 0.
    for (; *name != 0; ++name)
        hash = 31u * hash + (juce::uint32) (juce::int32) (signed char) *name;

    return hash;
}

struct Namespace
{
    const char* name;
    const char* (*getNamedResource) (const char*, int&);
    const char* (*getOriginalFilename) (const char*);
    const char* const* namedResourceList;
    const char* const* originalFilenames;
    const char* data;
    int size;
    const char* resourceName;
    juce::uint32 hash;
    const char* fileName;
};

const Namespace namespaces[] = {
    { "VelmorAssets", VelmorAssets::getNamedResource, VelmorAssets::getNamedResourceOriginalFilename,
      VelmorAssets::namedResourceList, VelmorAssets::originalFilenames, VelmorAssets::logo_svg,
      VelmorAssets::logo_svgSize, "logo_svg", 0x78dee5d0, "logo.svg" },
    { "VelmorLicenses", VelmorLicenses::getNamedResource, VelmorLicenses::getNamedResourceOriginalFilename,
      VelmorLicenses::namedResourceList, VelmorLicenses::originalFilenames, VelmorLicenses::thirdpartylicenses_txt,
      VelmorLicenses::thirdpartylicenses_txtSize, "thirdpartylicenses_txt", 0xaee08462, "third-party-licenses.txt" },
};

// A name with the same hash as `name`: one more in the second last byte, 31 less in the last.
std::string sameHashAs (std::string name)
{
    // The second last byte is weighted by 31, so +31 and -31 cancel: "logo_svg" becomes "logo_swH"
    // (103 - 31 = 72, 'H'). The name needs at least two characters.
    name[name.size() - 2] = (char) (name[name.size() - 2] + 1);
    name[name.size() - 1] = (char) (name[name.size() - 1] - 31);
    return name;
}

juce::String text (const char* data, int size)
{
    return juce::String::fromUTF8 (data, size);
}
} // namespace

TEST (Resources, NamedResourceLooksNamesUpByTheirHash)
{
    for (const auto& ns : namespaces)
    {
        SCOPED_TRACE (ns.name);
        EXPECT_EQ (nameHash (ns.resourceName), ns.hash);
        EXPECT_STREQ (ns.namedResourceList[0], ns.resourceName);
        EXPECT_STREQ (ns.originalFilenames[0], ns.fileName);
        EXPECT_GT (ns.size, 1000);
        EXPECT_EQ (ns.data[ns.size], 0); // the document is followed by a terminating zero

        const auto collision = sameHashAs (ns.resourceName);
        // Without a real collision the second lookup below would prove nothing, so the test stops
        // here.
        ASSERT_EQ (nameHash (collision.c_str()), ns.hash);

        struct Lookup
        {
            const char* name;
            bool found;
        };

        const Lookup lookups[] = {
            { ns.resourceName, true }, { collision.c_str(), true }, // only the hash is compared
            { "logo_sv", false },      { "LOGO_SVG", false },       { "", false }, { nullptr, false },
        };

        for (const auto& lookup : lookups)
        {
            // Starts at -1 so that a failed lookup has to write 0 to pass.
            int size = -1;
            const auto* data = ns.getNamedResource (lookup.name, size);
            // Compares addresses, not text: a hit must return the namespace's own array.
            EXPECT_EQ (data, lookup.found ? ns.data : nullptr) << (lookup.name ? lookup.name : "null");
            EXPECT_EQ (size, lookup.found ? ns.size : 0) << (lookup.name ? lookup.name : "null");
        }
    }
}

TEST (Resources, OriginalFilenameNeedsTheExactName)
{
    for (const auto& ns : namespaces)
    {
        SCOPED_TRACE (ns.name);
        EXPECT_STREQ (ns.getOriginalFilename (ns.resourceName), ns.fileName);
        // This name finds the data through getNamedResource but must give null here. The temporary
        // string lives until the full expression ends, so its pointer stays valid during the call.
        EXPECT_EQ (ns.getOriginalFilename (sameHashAs (ns.resourceName).c_str()), nullptr);
        EXPECT_EQ (ns.getOriginalFilename (juce::String (ns.resourceName).toUpperCase().toRawUTF8()), nullptr);
        EXPECT_EQ (ns.getOriginalFilename (ns.fileName), nullptr);
        EXPECT_EQ (ns.getOriginalFilename (""), nullptr);
    }
}

TEST (Resources, LogoIsAThousandByThreeHundredDocumentOfTwoFilledPaths)
{
    const auto svg = juce::parseXML (text (VelmorAssets::logo_svg, VelmorAssets::logo_svgSize));
    ASSERT_NE (svg, nullptr);
    EXPECT_TRUE (svg->hasTagName ("svg"));
    EXPECT_EQ (svg->getStringAttribute ("width"), "1000");
    EXPECT_EQ (svg->getStringAttribute ("height"), "300");
    // Both axes share one scale: 1000 / 264.58333 and 300 / 79.375 are both about 3.78.
    EXPECT_EQ (svg->getStringAttribute ("viewBox"), "0 0 264.58333 79.375");

    ASSERT_EQ (svg->getNumChildElements(), 2);

    for (auto* path : svg->getChildIterator())
    {
        EXPECT_TRUE (path->hasTagName ("path"));
        // An absent fill attribute reads as an empty string and passes too; SVG fills such a path
        // by default.
        EXPECT_NE (path->getStringAttribute ("fill"), "none");
        EXPECT_EQ (path->getStringAttribute ("d").trim().getLastCharacter(), 'Z') << "every outline is closed";
    }
}

TEST (Resources, LicencesTextHasATitleAnIntroductionAndOneSectionPerComponent)
{
    const auto licences = text (VelmorLicenses::thirdpartylicenses_txt, VelmorLicenses::thirdpartylicenses_txtSize);
    ASSERT_TRUE (juce::CharPointer_UTF8::isValidString (VelmorLicenses::thirdpartylicenses_txt,
                                                        VelmorLicenses::thirdpartylicenses_txtSize));

    juce::StringArray lines;
    lines.addLines (licences);
    const juce::String rule = juce::String::repeatedString ("=", 40);

    ASSERT_GT (lines.size(), 8);
    EXPECT_TRUE (lines[0].isNotEmpty());
    EXPECT_TRUE (lines[1].isEmpty());
    EXPECT_TRUE (lines[2].endsWith ("."));
    EXPECT_EQ (lines[4], rule);

    // Every section: its name between two rules, then a non-empty body.
    juce::StringArray sections;

    for (int i = 0; i + 2 < lines.size(); ++i)
        if (lines[i] == rule && lines[i + 2] == rule)
        {
            sections.add (lines[i + 1]);
            EXPECT_TRUE (lines[i + 4].isNotEmpty()) << lines[i + 1];
            // With the loop's ++i this goes from 4 to 7, so a closing rule is not tried as an
            // opening one.
            i += 2;
        }

    EXPECT_EQ (sections, juce::StringArray ("JUCE", "Steinberg VST3 SDK", "xsimd"));
}

TEST (Resources, LicencesTextCarriesTheInstalledLicenceFilesVerbatim)
{
    const auto licences = text (VelmorLicenses::thirdpartylicenses_txt, VelmorLicenses::thirdpartylicenses_txtSize);

    for (const auto* path : { UNDULOR_TEST_VST3_LICENSE, "/usr/share/doc/juce-modules-source/copyright",
                              "/usr/share/doc/libxsimd-dev/copyright" })
    {
        const auto file = juce::File (path).loadFileAsString().replace ("\r\n", "\n").trim();
        // A missing file loads as an empty string, which every text contains, so the next check
        // would pass without this one.
        ASSERT_TRUE (file.isNotEmpty()) << path;
        EXPECT_TRUE (licences.contains (file)) << path;
    }
}
