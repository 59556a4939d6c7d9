#include "platform/text.h"

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace zarpel {

namespace {

using platform::text::charsetNamed;
using platform::text::lowercased;
using platform::text::trimmingWhiteSpace;

// Every white-space and line-break character: general category Z (Zs, Zl, Zp), U+0009 to
// U+000D and U+0085.
const char* const whiteSpace[] = {
    "\t",     "\n",     "\v",     "\f",     "\r",     " ",      "\u0085", "\u00a0", "\u1680",
    "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006", "\u2007", "\u2008",
    "\u2009", "\u200a", "\u2028", "\u2029", "\u202f", "\u205f", "\u3000",
};

TEST(Text, TrimsEveryCharacterOfTheSetAtBothEndsAndNothingInside)
{
    for (const char* space : whiteSpace) {
        const std::string s = space;
        std::string inner = "a";
        inner += s;
        inner += "b";
        std::string padded = s;
        padded += inner;
        padded += s;
        EXPECT_EQ(trimmingWhiteSpace(padded), inner) << "character " << s;
        EXPECT_EQ(trimmingWhiteSpace(s + s), "");
    }
}

TEST(Text, KeepsCharactersOutsideTheSet)
{
    const struct {
        const char* name;
        const char* text;
    } kept[] = {
        {"zero width no-break space (byte order mark)", "\ufeffa\ufeff"},
        {"zero width space", "\u200ba\u200b"},
        {"word joiner", "\u2060a\u2060"},
        {"a supplementary-plane letter", "\U00010400"},
    };
    for (const auto& k : kept) {
        EXPECT_EQ(trimmingWhiteSpace(k.text), k.text) << k.name;
    }
    EXPECT_EQ(trimmingWhiteSpace(std::string("\0a\0", 3)), std::string("\0a\0", 3));
}

// The Unicode default case mapping, full and locale-independent.
TEST(Text, LowerCasesWithTheUnicodeDefaultMapping)
{
    const struct {
        const char* name;
        const char* text;
        const char* lower;
    } cases[] = {
        {"ASCII", "ABC-Def-0123", "abc-def-0123"},
        {"capital I, never dotless", "TITLE-I", "title-i"},
        {"capital I with dot above: i and a combining dot", "\u0130", "i\u0307"},
        {"capital sharp s", "\u1e9e", "\u00df"},
        {"final sigma at the end of a word", "\u039f\u0394\u039f\u03a3",
         "\u03bf\u03b4\u03bf\u03c2"},
        {"sigma inside a word", "\u03a3\u039f\u03a3\u039f", "\u03c3\u03bf\u03c3\u03bf"},
        {"title-case digraph", "\u01c5", "\u01c6"},
        {"supplementary-plane letter", "\U00010400", "\U00010428"},
        {"accented Latin", "\u00c9\u00c5", "\u00e9\u00e5"},
        {"already lower case", "abc-\u00e9", "abc-\u00e9"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lowercased(c.text), c.lower) << c.name;
    }
}

TEST(Text, RefusesTextThatIsNotUTF8)
{
    for (const char* broken : {"\xff", "a\xc3", "\xed\xa0\x80"}) {
        EXPECT_THROW(trimmingWhiteSpace(broken), std::invalid_argument);
        EXPECT_THROW(lowercased(broken), std::invalid_argument);
    }
}

// One character's sequence at a time, as the system's converters read the declared sets.
TEST(Text, ReadsOneCharacterOfADeclaredSet)
{
    const struct {
        const char* charset;
        std::string bytes;
        int character;
    } cases[] = {
        {"windows-1252", "\x80", 0x20ac},
        {"WINDOWS-1252", "A", 'A'},
        {"windows-1252", "AB", -1},
        {"ISO-8859-15", "\xa4", 0x20ac},
        {"Shift_JIS", "\x82\xa0", 0x3042},
        {"Shift_JIS", "\x82", -1},
        {"Shift_JIS", "\x82\x20", -1},
        {"EUC-JP", "\x8f\xb0\xa1", 0x4e02},
        {"GB18030", "\x81\x30\x81\x30", 0x80},
        {"GB18030", "\x90\x30\x81\x30", 0x10000},
        {"GB18030", "\xc4\xe3", 0x4f60},
    };
    for (const auto& c : cases) {
        const auto charset = charsetNamed(c.charset);
        ASSERT_NE(charset, nullptr) << c.charset;
        const auto* bytes = reinterpret_cast<const unsigned char*>(c.bytes.data());
        EXPECT_EQ(charset->character({bytes, c.bytes.size()}), c.character)
            << c.charset << " " << c.bytes;
    }
    EXPECT_EQ(charsetNamed("x-no-such-set"), nullptr);
}

} // namespace

} // namespace zarpel
