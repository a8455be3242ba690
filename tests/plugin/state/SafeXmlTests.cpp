// The scanner in front of JUCE's XML parser, at the edges of what it lets through.

#include "plugin/state/SafeXml.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace undulor;

std::string repeated (const std::string& text, int count)
{
    std::string result;
    for (int i = 0; i < count; ++i)
        result += text;
    return result;
}

// The names a0, a1, a2 and so on are all different, so a large count can fail on the attribute
// limit alone and not on the rule against repeated attributes. A count of 2 gives <Undulor a0="0"
// a1="1"/>.
std::string withAttributes (int count)
{
    std::string element = "<Undulor";
    for (int i = 0; i < count; ++i)
        element += " a" + std::to_string (i) + "=\"" + std::to_string (i) + "\"";
    return element + "/>";
}

// Writes the length lowest byte first, whatever the real size of the text: 1000 becomes the bytes
// e8 03 00 00. No zero byte is added after the text, so a case that needs one puts it into the
// text itself.
std::string blob (const std::string& text, juce::uint32 lengthField)
{
    std::string bytes = "VC2!";
    for (int shift = 0; shift < 32; shift += 8)
        bytes += (char) ((lengthField >> shift) & 0xff);
    return bytes + text;
}
} // namespace

TEST (SafeXml, LetsThroughWhatASavedStateCanHoldAndNoMore)
{
    // Limits are tested in pairs, at the limit and one past it: 16 and 17 levels, 256 and 257
    // attributes. The 16 levels are never closed and still count as safe, so a missing end tag is
    // not a reason for the scanner to refuse a text. The 200 elements side by side show that the
    // depth falls again when an element closes.
    const struct
    {
        const char* what;
        std::string text;
        bool safe;
    } cases[] = {
        { "a saved state", "<?xml version=\"1.0\"?><Undulor a=\"1\"><PARAM id=\"x\" value='2'/></Undulor>", true },
        { "nested 16 deep", repeated ("<a>", 16), true },
        { "nested 17 deep", repeated ("<a>", 17), false },
        { "closed elements do not add up", repeated ("<a></a>", 100) + repeated ("<b/>", 100), true },
        { "256 attributes", withAttributes (256), true },
        { "257 attributes", withAttributes (257), false },
        { "a tag inside a comment", "<Undulor><!-- <1bad x=x> --></Undulor>", true },
        { "a tag inside CDATA", "<Undulor><![CDATA[ <1bad x=x> ]]></Undulor>", true },
        { "a document type", "<!DOCTYPE Undulor><Undulor/>", false },
        { "an unquoted value", "<Undulor a=1/>", false },
        { "an unclosed quote", "<Undulor a=\"1/>", false },
        { "a tag never closed", "<Undulor a=\"1\"", false },
        { "an invalid element name", "<Undulor><1a/></Undulor>", false },
        { "a repeated attribute", "<Undulor a=\"1\" a=\"2\"/>", false },
        { "the references JUCE writes", "<Undulor a=\"&amp;&quot;&apos;&lt;&gt;&#10;&#x41;&AMP;\">&#13;</Undulor>",
          true },
        // JUCE reads an unknown reference up to the next ';' anywhere: here it would swallow the rest
        // of the tag and read a second "value" from the next one.
        { "a bare & in a value", "<U><P id=\"a\" value=\"1&\"/><P id=\"b;c\" value=\"4\"/></U>", false },
        { "an unknown reference in a value", "<U a=\"&nbsp;\"/>", false },
        { "a reference not closed in its value", "<U a=\"&amp\" b=\";\"/>", false },
        { "a bare & between elements", "<U>&<P a=\";\"/></U>", false },
        { "a bare & after the last element", "<U/>&x;", false },
        { "a reference to character 0", "<U a=\"&#0;\"/>", false },
        { "a reference to a surrogate", "<U a=\"&#xD800;\"/>", false },
        { "a reference past U+10FFFF", "<U a=\"&#x110000;\"/>", false },
        { "13 decimal digits", "<U a=\"&#0000000000065;\"/>", false },
        { "an & inside a comment", "<U><!-- & --></U>", true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (safexml::isSafeToParse (c.text), c.safe) << c.what;
}

TEST (SafeXml, UnwrapsTheTextUpToItsZeroByteAndWithinTheData)
{
    // The text ends at whichever comes first: the length field, the end of the data or a zero
    // byte. With length 9 the data holds "<a/>", a zero and "<b/>", and the zero after four bytes
    // wins. The length 0x80000000 is negative as a signed int and gives an empty text, as does a
    // wrong magic.
    const struct
    {
        const char* what;
        // A std::string keeps the zero bytes of the length field and the text; a plain C string
        // would end at the first of them.
        std::string data;
        std::string text;
    } cases[] = {
        { "a blob as JUCE writes it", blob (std::string ("<a/>") + '\0', 5), "<a/>" },
        { "a length beyond the data", blob ("<a/>", 1000), "<a/>" },
        { "a length shorter than the text", blob ("<a/><b/>", 4), "<a/>" },
        { "a zero byte inside the length", blob (std::string ("<a/>") + '\0' + "<b/>", 9), "<a/>" },
        { "a length of zero", blob ("<a/>", 0), "" },
        { "a negative length", blob ("<a/>", 0x80000000u), "" },
        { "another magic", "XC2!" + blob ("<a/>", 4).substr (4), "" },
        { "the header alone", blob ("", 4), "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (safexml::unwrapBlob (c.data.data(), (int) c.data.size()), c.text) << c.what;

    // A null pointer must give an empty text even when the size claims there is data to read.
    EXPECT_EQ (safexml::unwrapBlob (nullptr, 100), "");
}
