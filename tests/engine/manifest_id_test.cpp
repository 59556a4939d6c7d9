// The system's expat is built with DTD support; its header declares the settings of its
// protection against amplification only when told so.
#ifndef XML_DTD
#define XML_DTD
#endif

#include "engine/manifest_parser.h"
#include "engine/setup_failure.h"
#include "engine/zarpel_setup.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/real_file_manager.h"
#include "tests/support/temp_folder.h"

#include <chrono>
#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <optional>

#include <gtest/gtest.h>
#ifdef ZARPEL_TEXT_ICU
#include <unicode/locid.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>
#endif

namespace zarpel {

namespace {

using test_support::bytesOf;

constexpr const char* unreadable =
    "An add-in setup file could not be read. Please download Zarpel setup again.";

// The identifier, or nullopt when manifestID fails with the one message.
std::optional<std::string> idOf(const platform::Bytes& bytes)
{
    try {
        return ZarpelSetup::manifestID(bytes);
    } catch (const SetupFailure& failure) {
        EXPECT_EQ(failure.message(), unreadable);
        EXPECT_STREQ(failure.what(), unreadable);
        return std::nullopt;
    }
}

struct Case {
    const char* name;
    std::string xml;
    std::optional<std::string> id;
};

TEST(ManifestID, ReadsTheTextOfIdElementsOnly)
{
    const Case cases[] = {
        {"plain", "<OfficeApp><Id>abc</Id></OfficeApp>", "abc"},
        {"white space and case", "<a><Id> \t\r\n ABC-Def\u00c9 \n</Id></a>", "abc-def\u00e9"},
        {"Unicode spaces and NEL", "<a><Id>\u2003\u00a0x\u2028\u0085</Id></a>", "x"},
        {"empty input", "", std::nullopt},
        {"broken after a complete Id", "<a><Id>abc</Id><b></a>", std::nullopt},
        {"unclosed root", "<a><Id>abc</Id>", std::nullopt},
        {"no Id", "<a><Name>abc</Name></a>", std::nullopt},
        {"empty element", "<a><Id/></a>", std::nullopt},
        {"start then end", "<a><Id></Id></a>", std::nullopt},
        {"white space only", "<a><Id>  \n </Id></a>", ""},
        {"two joined", "<a><Id>Ab</Id><x>skip</x><Id>CD</Id></a>", "abcd"},
        {"nested element text", "<a><Id>ab<b>CD</b>ef</Id></a>", "abcdef"},
        {"prefixed name", "<a xmlns:o='urn:o'><o:Id>abc</o:Id></a>", std::nullopt},
        {"other letter case", "<a><ID>abc</ID><id>x</id></a>", std::nullopt},
        {"attributes ignored", "<a><Id Id='zz' x='1'>abc</Id></a>", "abc"},
        {"root is Id", "<Id>root</Id>", "root"},
        {"text outside ignored", "<a> out <Id>in</Id> out </a>", "in"},
        {"CDATA and character references", "<a><Id><![CDATA[A]]>&#x42;&amp;</Id></a>", "ab&"},
        {"internal entity", "<!DOCTYPE a [<!ENTITY e 'XY'>]><a><Id>&e;</Id></a>", "xy"},
        {"not XML", "Id: abc", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(idOf(bytesOf(c.xml)), c.id) << c.name;
    }
}

std::string declared(const char* charset, const std::string& document)
{
    return std::string("<?xml version=\"1.0\" encoding=\"") + charset + "\"?>" + document;
}

// The code points of well-formed UTF-8 text.
std::u32string codePoints(const std::string& utf8)
{
    std::u32string points;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        const int size = c < 0x80 ? 1 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
        char32_t point = size == 1 ? c : c & (0x3f >> (size - 1));
        for (int k = 1; k < size; ++k) {
            point = (point << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3f);
        }
        i += static_cast<std::size_t>(size);
        points.push_back(point);
    }
    return points;
}

// UTF-8 text as UTF-32, in either byte order, with or without its byte order mark.
std::string utf32(const std::string& utf8, bool bigEndian, bool mark)
{
    const std::u32string text = (mark ? U"\uFEFF" : U"") + codePoints(utf8);
    std::string bytes;
    for (const char32_t point : text) {
        for (int k = 0; k < 4; ++k) {
            const int shift = bigEndian ? 24 - 8 * k : 8 * k;
            bytes.push_back(static_cast<char>((point >> shift) & 0xff));
        }
    }
    return bytes;
}

// Sets that expat does not know, read with the system's converters.
TEST(ManifestID, ReadsTheCharacterSetsThatTheSystemKnows)
{
    // U+E000 made a surrogate, which is no character.
    std::string surrogate = utf32(declared("UTF-32", "<a><Id>\ue000</Id></a>"), true, true);
    surrogate.replace(surrogate.find(std::string("\0\0\xe0\0", 4)), 4,
                      std::string("\0\0\xd8\0", 4));
    const Case cases[] = {
        {"windows-1252", declared("windows-1252", "<a><Id>\x80-CAF\xc9</Id></a>"),
         "\u20ac-caf\u00e9"},
        {"ISO-8859-15", declared("ISO-8859-15", "<a><Id>\xa4\xbc</Id></a>"), "\u20ac\u0153"},
        {"a name in another letter case", declared("Iso-8859-15", "<a><Id>\xbc</Id></a>"),
         "\u0153"},
        {"Shift_JIS, a second byte that is a backslash in ASCII",
         declared("Shift_JIS", "<a><Id>\x82\xa0\x95\\AB</Id></a>"), "\u3042\u8868ab"},
        {"Shift_JIS, a first byte without its second",
         declared("Shift_JIS", "<a><Id>\x82</Id></a>"), std::nullopt},
        {"Shift_JIS, a second byte that is none", declared("Shift_JIS", "<a><Id>\x82 </Id></a>"),
         std::nullopt},
        {"EUC-JP, three bytes", declared("EUC-JP", "<a><Id>\x8f\xb0\xa1\xa4\xa2</Id></a>"),
         "\u4e02\u3042"},
        {"EUC-KR", declared("EUC-KR", "<a><Id>\xb0\xa1</Id></a>"), "\uac00"},
        {"Big5", declared("Big5", "<a><Id>\xa4\x40</Id></a>"), "\u4e00"},
        {"GBK", declared("GBK", "<a><Id>\xc4\xe3</Id></a>"), "\u4f60"},
        {"a name no converter knows", declared("x-no-such-set", "<a><Id>abc</Id></a>"),
         std::nullopt},
        // Sets that a table of first bytes cannot say, decoded whole by the system's converter.
        {"GB18030, sequences of two and of four bytes",
         declared("GB18030", "<a><Id>Abc-\xd6\xd0\x81"
                             "0\x87"
                             "7\x94"
                             "9\xfc"
                             "6</Id></a>"),
         "abc-\u4e2d\u00e9\U0001F600"},
        {"GB18030 after its byte order mark",
         "\x84\x31\x95\x33" + declared("GB18030", "<a><Id>\xd6\xd0</Id></a>"), "\u4e2d"},
        {"GB18030, a four-byte sequence that is none",
         declared("GB18030", "<a><Id>\x81\x30\x81</Id></a>"), std::nullopt},
        {"ISO-2022-JP, shifted to JIS X 0208 and back",
         declared("ISO-2022-JP", "<a><Id>AB\x1b$B$\"\x1b(B</Id></a>"), "ab\u3042"},
        {"ISO-2022-JP, an escape that is none", declared("ISO-2022-JP", "<a><Id>\x1b$Z</Id></a>"),
         std::nullopt},
        {"EBCDIC (IBM037), its declaration read from its own bytes",
         "Lo\xa7\x94\x93@\xa5\x85\x99\xa2\x89\x96\x95~\x7f\xf1K\xf0\x7f@\x85\x95\x83\x96\x84\x89"
         "\x95\x87~\x7f\xc9\xc2\xd4\xf0\xf3\xf7\x7fonL\x81nL\xc9\x84n\xc1\xc2`\x83QLa\xc9\x84nLa"
         "\x81n",
         "ab-c\u00e9"},
        {"UTF-32, big-endian with its mark",
         utf32(declared("UTF-32", "<a><Id> X\u00c9\U0001F600 </Id></a>"), true, true),
         "x\u00e9\U0001F600"},
        {"UTF-32, little-endian with its mark",
         utf32(declared("UTF-32", "<a><Id>X\u00c9</Id></a>"), false, true), "x\u00e9"},
        {"UTF-32BE", utf32(declared("UTF-32BE", "<a><Id>X\u00c9</Id></a>"), true, false),
         "x\u00e9"},
        {"UTF-32LE", utf32(declared("UTF-32LE", "<a><Id>X\u00c9</Id></a>"), false, false),
         "x\u00e9"},
        {"UTF-32, cut inside its last character",
         utf32(declared("UTF-32", "<a><Id>X</Id></a>"), true, true) + std::string(2, '\0'),
         std::nullopt},
        {"UTF-32, a surrogate", surrogate, std::nullopt},
        {"UTF-32 declared over bytes that are not", declared("UTF-32", "<a><Id>abc</Id></a>"),
         std::nullopt},
        {"a set decoded whole, larger than an entry may be",
         declared("GB18030", "<a><Id>x</Id>" +
                                 std::string(ZarpelSetup::detail::ManifestParser::sizeLimit, ' ') +
                                 "</a>"),
         std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(idOf(bytesOf(c.xml)), c.id) << c.name;
    }
}

TEST(ManifestID, AnInstalledCopyDeclaredInAnotherSetIsKept)
{
    test_support::EngineFolders folders;
    std::filesystem::create_directories(folders.destinationPath());
    std::string copy = test_support::zarpelManifest();
    const std::string utf8 = "encoding=\"UTF-8\"?>";
    const auto at = copy.find(utf8);
    ASSERT_NE(at, std::string::npos);
    // A comment that is not UTF-8 shows the bytes are read as declared.
    copy.replace(at, utf8.size(), "encoding=\"windows-1252\"?><!-- caf\xe9 \x80 -->");
    const auto kept = folders.destinationPath() / "kept-1252.xml";
    folders.temp.write(std::filesystem::relative(kept, folders.temp.path()).string(), copy);
    const SetupResult result = ZarpelSetup::install(
        folders.resources, folders.destination, [] { return false; },
        test_support::realFileManager());
    EXPECT_EQ(result, (SetupResult{1, 1}));
    EXPECT_FALSE(std::filesystem::exists(folders.destinationPath() / "zarpel.xml"));
    EXPECT_EQ(test_support::readText(kept), copy);
}

#ifdef ZARPEL_TEXT_ICU
TEST(ManifestID, LowerCasesTheSameWhateverTheUsersLocale)
{
    const icu::Locale previous = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("tr_TR"), status);
    ASSERT_TRUE(U_SUCCESS(status));
    // Turkish lower-cases I to a dotless i; the identifier must not.
    EXPECT_EQ(idOf(bytesOf("<a><Id>ID-TITLE-I</Id></a>")), "id-title-i");
    icu::Locale::setDefault(previous, status);
}
#endif

TEST(ManifestID, ReadsUTF16WithAByteOrderMark)
{
    const std::u16string text =
        u"\uFEFF<?xml version=\"1.0\" encoding=\"UTF-16\"?><a><Id> X\u00c9 </Id></a>";
    platform::Bytes bytes;
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<std::byte>(unit & 0xff));
        bytes.push_back(static_cast<std::byte>(unit >> 8));
    }
    EXPECT_EQ(idOf(bytes), "x\u00e9");
}

TEST(ManifestID, NeverLoadsAnExternalEntity)
{
    test_support::TempFolder temp;
    temp.write("secret.txt", "SECRET");
    const std::string uri = "file://" + (temp.path() / "secret.txt").string();
    const std::string xml =
        "<!DOCTYPE a [<!ENTITY ext SYSTEM '" + uri + "'>]><a><Id>id&ext;</Id></a>";
    const auto id = idOf(bytesOf(xml));
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(id->find("secret"), std::string::npos);
    EXPECT_EQ(*id, "id");

    const std::string dtd = "<!DOCTYPE a SYSTEM '" + uri + "'><a><Id>id</Id></a>";
    EXPECT_EQ(idOf(bytesOf(dtd)), "id");
}

// Entities that each expand to `fanOut` references of the one below, `levels` deep, over
// `text`; `use` is the document after the declarations, naming the top one as &top;.
std::string entityBomb(const std::string& text, int levels, int fanOut, const std::string& use)
{
    std::string xml = "<!DOCTYPE a [<!ENTITY l0 '" + text + "'>";
    for (int level = 1; level <= levels; ++level) {
        xml += "<!ENTITY l" + std::to_string(level) + " '";
        for (int i = 0; i < fanOut; ++i) {
            xml += "&l" + std::to_string(level - 1) + ";";
        }
        xml += "'>";
    }
    xml += "<!ENTITY top '&l" + std::to_string(levels) + ";'>]>";
    return xml + use;
}

TEST(ManifestID, RefusesEntityAmplificationQuickly)
{
    const std::string xml =
        entityBomb("lollollollollollollollollollol", 9, 10, "<a><Id>&top;</Id></a>");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(idOf(bytesOf(xml)), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// The identifier as a parser whose expat lets entities expand at will gives it, or nullopt.
// expat's own protection came with 2.4: the system's expat is asked for it when it runs, not
// when this is compiled, since the Mac's headers may be newer than the library it loads (macOS
// 11.3's has none), and a name the library lacks would keep the test program from starting.
std::optional<std::string> idWithoutExpatsOwnLimits(const std::string& xml)
{
    ZarpelSetup::detail::ManifestParser parser;
    using Threshold = XML_Bool (*)(XML_Parser, unsigned long long);
    using Amplification = XML_Bool (*)(XML_Parser, float);
    const auto find = [](const char* name) {
        void* found = ::dlsym(RTLD_DEFAULT, name);
#if !defined(__APPLE__) && XML_MAJOR_VERSION == 2 && XML_MINOR_VERSION >= 4
        // Here the expat built against is the one loaded: it must be found.
        EXPECT_NE(found, nullptr) << name;
#endif
        return found;
    };
    if (void* threshold = find("XML_SetBillionLaughsAttackProtectionActivationThreshold")) {
        EXPECT_EQ(reinterpret_cast<Threshold>(threshold)(parser.expatParser(), ULLONG_MAX),
                  XML_TRUE);
    }
    if (void* amplification = find("XML_SetBillionLaughsAttackProtectionMaximumAmplification")) {
        EXPECT_EQ(reinterpret_cast<Amplification>(amplification)(parser.expatParser(),
                                                                 std::numeric_limits<float>::max()),
                  XML_TRUE);
    }
    parser.parseAll(bytesOf(xml));
    try {
        return parser.identifier();
    } catch (const SetupFailure&) {
        return std::nullopt;
    }
}

// Our own budget bounds what entities may yield, whatever the system's expat allows: past it an
// entry is unreadable, at once and in little memory, while documents that use entities
// within it read as ever. Each bomb ends in a readable Id, so only the budget refuses it.
TEST(ManifestID, KeepsItsOwnBudgetForEntitiesWhateverExpatAllows)
{
    const std::string id = "<Id>x</Id></a>";
    const std::string quadratic(200000, 'q');
    std::string references;
    for (int i = 0; i < 100; ++i) {
        references += "&e;";
    }
    const Case cases[] = {
        // Some 16 million bytes: more than the budget, less than expat's own limits allow.
        {"text, in content", entityBomb("0123456789abcdef", 6, 10, "<a>&top;" + id), std::nullopt},
        {"text, in an attribute", entityBomb("0123456789abcdef", 6, 10, "<a b='&top;'>" + id),
         std::nullopt},
        {"empty entities, in content", entityBomb("", 7, 10, "<a>&top;" + id), std::nullopt},
        {"empty entities, in an attribute", entityBomb("", 7, 10, "<a b='&top;'>" + id),
         std::nullopt},
        // Declared in reverse, each before the one it names.
        {"declared before what it names",
         "<!DOCTYPE a [<!ENTITY top '&l2;&l2;&l2;&l2;'><!ENTITY l2 '&l1;&l1;&l1;&l1;'>"
         "<!ENTITY l1 '&l0;&l0;&l0;&l0;'><!ENTITY l0 '" +
             quadratic + "'>]><a>&top;" + id,
         std::nullopt},
        // One large entity, each reference to it within the budget, many references.
        {"many references to one large entity",
         "<!DOCTYPE a [<!ENTITY e '" + quadratic + "'>]><a>" + references + id, std::nullopt},
        {"the same in an attribute",
         "<!DOCTYPE a [<!ENTITY e '" + quadratic + "'>]><a b='" + references + "'>" + id,
         std::nullopt},
        {"within the budget", entityBomb("0123456789", 3, 10, "<a b='&top;'>&top;" + id), "x"},
        {"the Id from an entity",
         "<!DOCTYPE a [<!ENTITY e 'X&f;'><!ENTITY f 'Y'>]><a><Id>&e;</Id></a>", "xy"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(idWithoutExpatsOwnLimits(c.xml), c.id) << c.name;
    }
}

// The true bombs, which an expat without its limits would expand for minutes into gigabytes,
// end at once.
TEST(ManifestID, EndsAnEntityBombWhateverExpatAllows)
{
    const std::string bombs[] = {
        entityBomb("lollollollollollollollollollol", 9, 10, "<a>&top;<Id>x</Id></a>"),
        entityBomb("lollollollollollollollollollol", 9, 10, "<a b='&top;'><Id>x</Id></a>"),
        entityBomb("", 12, 10, "<a>&top;<Id>x</Id></a>"),
    };
    for (const auto& bomb : bombs) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(idWithoutExpatsOwnLimits(bomb), std::nullopt);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    }
}

// Real manifests, read in place from the shared corpus: the folder that the environment's
// ZARPEL_CORPUS_DIR names, else the one the build was configured with (beside the project). A
// clone without the shared folder skips these tests and says where it looked.
class ManifestCorpus : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::filesystem::is_directory(corpus())) {
            return;
        }
        if (std::getenv("ZARPEL_CORPUS_DIR") != nullptr) {
            FAIL() << "ZARPEL_CORPUS_DIR names " << corpus() << ", which is no folder.";
        }
        GTEST_SKIP() << "The manifest corpus is not at " << corpus()
                     << "; set ZARPEL_CORPUS_DIR to a copy of it to run these tests.";
    }

    static std::filesystem::path corpus()
    {
        const char* chosen = std::getenv("ZARPEL_CORPUS_DIR");
        return chosen != nullptr ? chosen : ZARPEL_CORPUS_DIR;
    }

    // The Id as the public manifest reader gives it, kept as written, C-style escaped.
    static std::map<std::string, std::string> peerIDs()
    {
        std::map<std::string, std::string> ids;
        std::ifstream table(corpus() / "ids-by-peer.tsv");
        std::string line;
        std::getline(table, line);
        while (std::getline(table, line)) {
            const auto tab = line.find('\t');
            ids[line.substr(0, tab)] = line.substr(tab + 1);
        }
        return ids;
    }

    static platform::Bytes read(const std::filesystem::path& file)
    {
        return bytesOf(test_support::readText(file));
    }

    // The texts of every <Id>...</Id> in document order (the corpus writes them plainly).
    static std::vector<std::string> idTexts(const std::string& text)
    {
        std::vector<std::string> texts;
        for (auto at = text.find("<Id>"); at != std::string::npos; at = text.find("<Id>", at + 1)) {
            const auto start = at + 4;
            texts.push_back(text.substr(start, text.find("</Id>", start) - start));
        }
        return texts;
    }

    static std::string normalized(std::string id)
    {
        const auto first = id.find_first_not_of(" \t\r\n");
        const auto last = id.find_last_not_of(" \t\r\n");
        id = first == std::string::npos ? "" : id.substr(first, last - first + 1);
        for (char& c : id) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return id;
    }
};

TEST_F(ManifestCorpus, AgreesWithThePublicReaderWhereThereIsOneId)
{
    const auto peer = peerIDs();
    ASSERT_GT(peer.size(), 100u) << "corpus not found at " << corpus();
    int single = 0;
    int truncated = 0;
    int nested = 0;
    for (const auto& [file, peerID] : peer) {
        const platform::Bytes bytes = read(corpus() / "manifests" / file);
        const std::string text = test_support::readText(corpus() / "manifests" / file);
        const auto id = idOf(bytes);
        if (peerID.starts_with("<ERROR")) {
            EXPECT_EQ(id, std::nullopt) << file;
            ++truncated;
            continue;
        }
        const auto texts = idTexts(text);
        if (texts.size() == 1) {
            EXPECT_EQ(id, normalized(peerID)) << file;
            ++single;
        } else {
            // A second Id nested deeper (WebApplicationInfo) is joined after the root's own.
            ASSERT_EQ(texts.size(), 2u) << file;
            EXPECT_EQ(texts[0], peerID) << file;
            EXPECT_EQ(id, normalized(texts[0] + texts[1])) << file;
            ++nested;
        }
    }
    EXPECT_EQ(truncated, 2);
    EXPECT_EQ(nested, 10);
    EXPECT_EQ(single + truncated + nested, static_cast<int>(peer.size()));
}

#ifdef ZARPEL_TEXT_ICU
// The text in another set, its declaration naming it, after `mark` (a byte order mark); nullopt
// when a character has no place in it.
std::optional<std::string> redeclared(const std::string& text, const char* name,
                                      const char* converter, std::string_view mark = {})
{
    std::string renamed = text;
    const auto at = renamed.find("encoding=\"");
    if (at == std::string::npos) {
        return std::nullopt;
    }
    const auto end = renamed.find('"', at + 10);
    renamed.replace(at + 10, end - at - 10, name);
    std::string converted(renamed.size() * 4 + 16, '\0');
    UErrorCode status = U_ZERO_ERROR;
    UConverter* to = ucnv_open(converter, &status);
    ucnv_setFromUCallBack(to, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(renamed);
    const int32_t length =
        ucnv_fromUChars(to, converted.data(), static_cast<int32_t>(converted.size()),
                        unicode.getBuffer(), unicode.length(), &status);
    ucnv_close(to);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    converted.resize(static_cast<std::size_t>(length));
    return std::string(mark) + converted;
}

// An installed copy in a set that is decoded whole is kept, as one in UTF-8 is.
TEST(ManifestID, AnInstalledCopyInASetDecodedWholeIsKept)
{
    const std::pair<const char*, const char*> sets[] = {
        {"GB18030", "GB18030"},   {"ISO-2022-JP", "ISO-2022-JP"}, {"IBM037", "IBM037"},
        {"UTF-32BE", "UTF-32BE"}, {"UTF-32LE", "UTF-32LE"},
    };
    for (const auto& [name, converter] : sets) {
        test_support::EngineFolders folders;
        std::filesystem::create_directories(folders.destinationPath());
        const auto copy = redeclared(test_support::zarpelManifest(), name, converter);
        ASSERT_TRUE(copy.has_value()) << name;
        const auto kept = folders.destinationPath() / "kept.xml";
        folders.temp.write(std::filesystem::relative(kept, folders.temp.path()).string(), *copy);
        const SetupResult result = ZarpelSetup::install(
            folders.resources, folders.destination, [] { return false; },
            test_support::realFileManager());
        EXPECT_EQ(result, (SetupResult{1, 1})) << name;
        EXPECT_FALSE(std::filesystem::exists(folders.destinationPath() / "zarpel.xml")) << name;
    }
}

// Each manifest of the corpus, written in other sets, gives the identifier it gives in UTF-8.
TEST_F(ManifestCorpus, GivesTheSameIdentifierInEverySetThatHoldsTheText)
{
    struct Set {
        const char* name;
        const char* converter;
        std::string_view mark;
    };
    const Set sets[] = {
        {"windows-1252", "windows-1252", {}},
        {"ISO-8859-15", "ISO-8859-15", {}},
        {"Shift_JIS", "Shift_JIS", {}},
        {"EUC-JP", "EUC-JP", {}},
        {"EUC-KR", "EUC-KR", {}},
        {"Big5", "Big5", {}},
        {"GBK", "GBK", {}},
        {"GB18030", "GB18030", {}},
        {"ISO-2022-JP", "ISO-2022-JP", {}},
        {"IBM037", "IBM037", {}},
        {"UTF-32BE", "UTF-32BE", {}},
        {"UTF-32LE", "UTF-32LE", {}},
        {"UTF-32", "UTF-32BE", std::string_view("\0\0\xfe\xff", 4)},
        {"UTF-32", "UTF-32LE", std::string_view("\xff\xfe\0\0", 4)},
    };
    const auto peer = peerIDs();
    ASSERT_GT(peer.size(), 100u) << "corpus not found at " << corpus();
    for (const Set& set : sets) {
        int held = 0;
        for (const auto& [file, peerID] : peer) {
            const std::string text = test_support::readText(corpus() / "manifests" / file);
            const auto converted = redeclared(text, set.name, set.converter, set.mark);
            if (!converted) {
                continue;
            }
            ++held;
            EXPECT_EQ(idOf(bytesOf(*converted)), idOf(bytesOf(text)))
                << file << " in " << set.converter << " as " << set.name;
        }
        EXPECT_GT(held, 100) << set.converter << " as " << set.name;
    }
}
#endif

// The survey's question: which of the wanted identifiers is this? "none" for any other answer.
std::string wantedOf(const std::optional<std::string>& id, std::span<const std::string_view> wanted)
{
    return id && std::find(wanted.begin(), wanted.end(), *id) != wanted.end() ? *id : "none";
}

struct Answers {
    std::string full;
    std::string early;
    bool stopped = false;
};

// The answer of the full parse, and of one that stops early, fed `step` bytes at a time as a
// file is read.
Answers answersFor(const platform::Bytes& bytes, std::span<const std::string_view> wanted,
                   std::size_t step)
{
    Answers answers{wantedOf(idOf(bytes), wanted), "none"};
    ZarpelSetup::detail::ManifestParser parser(wanted);
    std::size_t at = 0;
    for (bool going = true; going;) {
        const std::size_t length = std::min(step, bytes.size() - at);
        const auto room = parser.buffer();
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), length, room.begin());
        at += length;
        going = parser.received(length, at == bytes.size()) && at < bytes.size();
    }
    answers.stopped = parser.unwanted();
    try {
        answers.early = wantedOf(parser.identifier(), wanted);
    } catch (const SetupFailure&) {
    }
    return answers;
}

platform::Bytes utf16(const std::string& utf8)
{
    platform::Bytes bytes{std::byte{0xff}, std::byte{0xfe}};
    const std::u16string text = [&] {
        std::u16string units;
        for (const char32_t point : codePoints(utf8)) {
            if (point >= 0x10000) {
                units.push_back(static_cast<char16_t>(0xd800 + ((point - 0x10000) >> 10)));
                units.push_back(static_cast<char16_t>(0xdc00 + ((point - 0x10000) & 0x3ff)));
            } else {
                units.push_back(static_cast<char16_t>(point));
            }
        }
        return units;
    }();
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<std::byte>(unit & 0xff));
        bytes.push_back(static_cast<std::byte>(unit >> 8));
    }
    return bytes;
}

constexpr std::string_view first = "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
constexpr std::string_view second = "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4e";
constexpr std::array<std::string_view, 2> generatedWanted{first, second};

// Id texts around the wanted identifiers: white space of the whole set on either side, other
// letter cases, nested elements, references and several Ids, near misses and malformed tails.
std::vector<std::string> generatedDocuments()
{
    const std::vector<std::string> spaces = {
        "",       " ",      "\t",     "\n",        "\r",     "\r\n",   "\u0085", "\u00a0",
        "\u1680", "\u2000", "\u2003", "\u200a",    "\u2028", "\u2029", "\u202f", "\u205f",
        "\u3000", "&#x9;",  "&#xA0;", " \u3000\t", "\ufeff", "\u200b", "&#32;",  "<![CDATA[ ]]>"};
    std::string upper(first);
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    const std::vector<std::string> bodies = {
        std::string(first),
        std::string(second),
        upper,
        "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4f",
        std::string(first.substr(0, 20)),
        std::string(first) + "0",
        "0a1b2c3d-4e5f-4a6b<b>-8c7d-9e0f1a2b</b>3c4d",
        "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4&#x64;",
        "&#x30;a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d",
        "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d</Id><x>y</x><Id>",
        "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d</Id><Id> </Id><Id>",
        "0a1b2c3d-4e5f</Id><x>y</x><Id>-4a6b-8c7d-9e0f1a2b3c4d",
        "0a1b 2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d",
        "\u00e0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d",
        "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4\u212a",
        "\u0130",
        "x",
        "",
    };
    const std::vector<std::string> tails = {
        "</Id></a>",  "</Id><b></a>",        "</Id>",
        "</Id></a><", "</Id><Id>x</Id></a>", "</Id><Id>&#xA0;</Id></a>"};
    std::vector<std::string> documents;
    for (const auto& body : bodies) {
        // Every pair of spaces, the tails taken in turn.
        for (std::size_t before = 0; before < spaces.size(); ++before) {
            for (std::size_t after = 0; after < spaces.size(); ++after) {
                documents.push_back("<a><Id>" + spaces[before] + body + spaces[after] +
                                    tails[(before + after + documents.size()) % tails.size()]);
            }
        }
    }
    return documents;
}

// Stopping early never changes which of the wanted identifiers an entry is.
TEST(ManifestID, StoppingEarlyGivesTheFullParsesAnswer)
{
    int stopped = 0;
    int wanted = 0;
    const auto documents = generatedDocuments();
    for (std::size_t i = 0; i < documents.size(); ++i) {
        const std::string& document = documents[i];
        for (const auto& bytes : {bytesOf(document), utf16(document)}) {
            const Answers answers = answersFor(bytes, generatedWanted, 1 + i % 7);
            EXPECT_EQ(answers.early, answers.full) << document;
            EXPECT_FALSE(answers.stopped && answers.full != "none") << document;
            stopped += answers.stopped ? 1 : 0;
            wanted += answers.full != "none" ? 1 : 0;
        }
    }
    // Both answers are well represented, and many foreign entries stop early.
    EXPECT_GT(wanted, 100);
    EXPECT_GT(stopped, static_cast<int>(documents.size()) / 10);
}

TEST(ManifestID, StoppingEarlyGivesTheFullParsesAnswerForTheIdentityTable)
{
    std::string ampersands;
    for (int i = 0; i < 2000; ++i) {
        ampersands += "&amp;";
    }
    const std::string documents[] = {
        "<OfficeApp><Id>abc</Id></OfficeApp>", "<a><Id> \t\r\n ABC-Def\u00c9 \n</Id></a>",
        "<a><Id>\u2003\u00a0x\u2028\u0085</Id></a>", "<a><Id>abc</Id><b></a>", "<a><Id>abc</Id>",
        "<a><Id>  \n </Id></a>", "<a><Id>Ab</Id><x>skip</x><Id>CD</Id></a>",
        "<a><Id>ab<b>CD</b>ef</Id></a>", "<a><Id><![CDATA[A]]>&#x42;&amp;</Id></a>",
        "<!DOCTYPE a [<!ENTITY e 'XY'>]><a><Id>&e;</Id></a>", "<Id>root</Id>",
        declared("windows-1252", "<a><Id>\x80-CAF\xc9</Id></a>"),
        declared("Shift_JIS", "<a><Id>\x82\xa0\x95\\AB</Id></a>"),
        declared("GB18030", "<a><Id>ABC</Id></a>"),
        declared("GB18030", "<a><Id>XY\xd6\xd0</Id></a>"),
        declared("ISO-2022-JP", "<a><Id>AB\x1b$B$\"\x1b(BC</Id></a>"),
        utf32(declared("UTF-32", "<a><Id>Ab</Id><Id>c</Id></a>"), false, true),
        utf32("<a><Id>X</Id></a>", true, false),
        // Within the entity budget by the '&' bytes after the declaration, beyond it with
        // those before.
        "<!DOCTYPE a [<!ATTLIST a b CDATA '" + ampersands + "'><!ENTITY e '" +
            std::string(4000, 'x') + "'>]><a>&e;<Id>ABC</Id></a>"};
    const std::array<std::string_view, 8> wanted{"abc",  "abc-def\u00e9", "x",   "",
                                                 "abcd", "abcdef",        "ab&", "xy"};
    for (const auto& document : documents) {
        for (std::size_t step : {1, 3, 4096}) {
            const Answers answers = answersFor(bytesOf(document), wanted, step);
            EXPECT_EQ(answers.early, answers.full) << document;
        }
    }
}

TEST_F(ManifestCorpus, StoppingEarlyGivesTheFullParsesAnswer)
{
    const auto peer = peerIDs();
    ASSERT_GT(peer.size(), 100u) << "corpus not found at " << corpus();
    // Wanted identifiers are lower-case ASCII without white space, as the components' are.
    const auto asWanted = [](std::string id) {
        const bool fits = std::all_of(id.begin(), id.end(), [](char c) {
            return c > ' ' && c < 0x7f && !(c >= 'A' && c <= 'Z');
        });
        return fits ? id : "";
    };
    std::vector<std::string> ids;
    for (const auto& [file, peerID] : peer) {
        if (const auto id = idOf(read(corpus() / "manifests" / file))) {
            ids.push_back(asWanted(*id));
        }
    }
    int stopped = 0;
    int found = 0;
    for (const auto& [file, peerID] : peer) {
        const platform::Bytes bytes = read(corpus() / "manifests" / file);
        const auto own = asWanted(idOf(bytes).value_or(""));
        std::string near = own;
        if (!near.empty()) {
            near.back() = near.back() == '0' ? '1' : '0';
        }
        // Its own identifier, one that differs only at the end, another file's and the
        // components'.
        for (const std::array<std::string_view, 2>& wanted :
             {std::array<std::string_view, 2>{own, near},
              std::array<std::string_view, 2>{near, ids[found % ids.size()]},
              ZarpelSetup::detail::componentIdentifiers}) {
            const Answers answers = answersFor(bytes, wanted, 4096);
            EXPECT_EQ(answers.early, answers.full) << file;
            stopped += answers.stopped ? 1 : 0;
        }
        ++found;
    }
    EXPECT_GT(stopped, static_cast<int>(peer.size()));
}

TEST(ManifestID, TheShippedManifestsCarryTheirComponentsIdentifiers)
{
    for (const auto& [fileName, identifier] : ZarpelSetup::components) {
        const auto bytes =
            bytesOf(test_support::readText(std::filesystem::path(ZARPEL_RESOURCES_DIR) / fileName));
        EXPECT_EQ(idOf(bytes), std::string(identifier)) << fileName;
        EXPECT_EQ(identifier.size(), 36u);
    }
    EXPECT_NE(ZarpelSetup::components[0].second, ZarpelSetup::components[1].second);
}

} // namespace

} // namespace zarpel
