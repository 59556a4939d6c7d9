#include "platform/text.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace zarpel {

namespace {

using platform::text::charsetNamed;
using platform::text::decoderNamed;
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
        // GNUstep's set still counts U+200B as a space, as Unicode did before version 4.0.1.
        bool beyondGNUstep = false;
    } kept[] = {
        {"zero width no-break space (byte order mark)", "\ufeffa\ufeff"},
        {"zero width space", "\u200ba\u200b", true},
        {"word joiner", "\u2060a\u2060"},
        {"a supplementary-plane letter", "\U00010400"},
    };
    std::string notChecked;
    for (const auto& k : kept) {
#ifdef ZARPEL_TEXT_GNUSTEP
        if (k.beyondGNUstep) {
            notChecked += k.name;
            continue;
        }
#endif
        EXPECT_EQ(trimmingWhiteSpace(k.text), k.text) << k.name;
    }
    EXPECT_EQ(trimmingWhiteSpace(std::string("\0a\0", 3)), std::string("\0a\0", 3));
    if (!notChecked.empty()) {
        GTEST_SKIP() << "GNUstep's white-space set is an older Unicode's; not checked here: "
                     << notChecked;
    }
}

// A leading U+FEFF, which a decoder may take for a byte order mark, and NULs are characters
// like any other, in the text and in the result.
TEST(Text, KeepsALeadingZeroWidthNoBreakSpaceAndNULs)
{
    const struct {
        const char* name;
        std::string text;
        std::string trimmed;
        std::string lower;
    } cases[] = {
        {"one mark first", "\ufeffA ", "\ufeffA", "\ufeffa "},
        {"two marks first", "\ufeff\ufeffAB", "\ufeff\ufeffAB", "\ufeff\ufeffab"},
        {"white space after the mark is inside", "\ufeff A\t", "\ufeff A", "\ufeff a\t"},
        {"a result that begins with the mark", " \ufeffA", "\ufeffA", " \ufeffa"},
        {"the mark alone", "\ufeff", "\ufeff", "\ufeff"},
        {"NUL inside", std::string("A\0B", 3), std::string("A\0B", 3), std::string("a\0b", 3)},
        {"NUL at the end", std::string("A\0 ", 3), std::string("A\0", 2), std::string("a\0 ", 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trimmingWhiteSpace(c.text), c.trimmed) << c.name;
        EXPECT_EQ(lowercased(c.text), c.lower) << c.name;
    }
}

// The Unicode default case mapping, full and locale-independent.
TEST(Text, LowerCasesWithTheUnicodeDefaultMapping)
{
    const struct {
        const char* name;
        const char* text;
        const char* lower;
        // Set where GNUstep's Foundation, whose lowercaseString maps each UTF-16 unit alone to
        // one, cannot give the mapping; the Mac's Foundation is held to it in the macOS workflow.
        bool beyondGNUstep = false;
    } cases[] = {
        {"ASCII", "ABC-Def-0123", "abc-def-0123"},
        {"capital I, never dotless", "TITLE-I", "title-i"},
        {"capital I with dot above: i and a combining dot", "\u0130", "i\u0307", true},
        {"capital sharp s", "\u1e9e", "\u00df", true},
        {"final sigma at the end of a word", "\u039f\u0394\u039f\u03a3", "\u03bf\u03b4\u03bf\u03c2",
         true},
        {"sigma inside a word", "\u03a3\u039f\u03a3\u039f", "\u03c3\u03bf\u03c3\u03bf"},
        {"title-case digraph", "\u01c5", "\u01c6"},
        {"supplementary-plane letter", "\U00010400", "\U00010428", true},
        {"accented Latin", "\u00c9\u00c5", "\u00e9\u00e5"},
        {"already lower case", "abc-\u00e9", "abc-\u00e9"},
        {"empty", "", ""},
    };
    std::string notChecked;
    for (const auto& c : cases) {
#ifdef ZARPEL_TEXT_GNUSTEP
        if (c.beyondGNUstep) {
            notChecked += std::string(notChecked.empty() ? "" : ", ") + c.name;
            continue;
        }
#endif
        EXPECT_EQ(lowercased(c.text), c.lower) << c.name;
    }
    if (!notChecked.empty()) {
        GTEST_SKIP() << "GNUstep's Foundation lower-cases each UTF-16 unit alone; not checked "
                        "here: "
                     << notChecked;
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
#ifdef ZARPEL_TEXT_GNUSTEP
    // The Mac reads declared sets with CoreFoundation's converters, which GNUstep's Foundation
    // does not have; the Mac's own text step runs this, ICU's text_tests here.
    GTEST_SKIP() << "the declared sets are CoreFoundation's on a Mac, absent from GNUstep";
#else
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
#endif
}

// A document decoded whole, fed in chunks cut anywhere, even inside a sequence or a shift.
TEST(Text, DecodesADocumentInChunks)
{
#ifdef ZARPEL_TEXT_GNUSTEP
    GTEST_SKIP() << "the declared sets are CoreFoundation's on a Mac, absent from GNUstep";
#else
    const struct {
        const char* charset;
        std::string bytes;
        std::optional<std::string> text;
    } cases[] = {
        {"GB18030", "a\xd6\xd0\x81\x30\x87\x37\x94\x39\xfc\x36", "a\u4e2d\u00c9\U0001F600"},
        {"GB18030", "a\x81\x30\x81", std::nullopt},
        {"ISO-2022-JP", "A\x1b$B$\"\x1b(BB", "A\u3042B"},
        {"ISO-2022-JP", "\x1b$Z", std::nullopt},
        {"IBM037", "\xc1\x81\x51", "Aa\u00e9"},
        {"UTF-32LE", std::string("A\0\0\0\0\xf6\x01\0", 8), "A\U0001F600"},
        {"UTF-32BE", std::string("\0\0\xd8\0", 4), std::nullopt},
        {"UTF-32BE", std::string("\0\0\0A\0\0", 6), std::nullopt},
    };
    for (const auto& c : cases) {
        for (const std::size_t step : {std::size_t{1}, std::size_t{3}, c.bytes.size()}) {
            const auto decoder = decoderNamed(c.charset);
            ASSERT_NE(decoder, nullptr) << c.charset;
            std::string text;
            bool decoded = true;
            for (std::size_t at = 0; decoded && at < c.bytes.size(); at += step) {
                const std::size_t length = std::min(step, c.bytes.size() - at);
                decoded = decoder->decode(
                    {reinterpret_cast<const unsigned char*>(c.bytes.data()) + at, length},
                    at + length == c.bytes.size(), text);
            }
            EXPECT_EQ(decoded ? std::optional(text) : std::nullopt, c.text)
                << c.charset << " in steps of " << step;
        }
    }
    EXPECT_EQ(decoderNamed("x-no-such-set"), nullptr);
#endif
}

} // namespace

} // namespace zarpel
