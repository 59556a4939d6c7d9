#include "engine/manifest_parser.h"
#include "engine/setup_failure.h"
#include "engine/zarpel_setup.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/real_file_manager.h"
#include "tests/support/temp_folder.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include <gtest/gtest.h>
#ifdef ZARPEL_TEXT_ICU
#include <unicode/locid.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>

namespace zarpel {

#endif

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

// Sets that expat does not know, read with the system's converters.
TEST(ManifestID, ReadsTheCharacterSetsThatTheSystemKnows)
{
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
        {"a set whose ASCII is not single bytes", declared("UTF-32", "<a><Id>abc</Id></a>"),
         std::nullopt},
        // Its first bytes start sequences of two and of four bytes, which expat's table for a
        // set it does not know cannot say.
        {"GB18030", declared("GB18030", "<a><Id>abc</Id></a>"), std::nullopt},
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

TEST(ManifestID, RefusesEntityAmplificationQuickly)
{
    std::string xml = "<!DOCTYPE a [<!ENTITY l0 'lollollollollollollollollollol'>";
    for (int level = 1; level <= 9; ++level) {
        xml += "<!ENTITY l" + std::to_string(level) + " '";
        for (int i = 0; i < 10; ++i) {
            xml += "&l" + std::to_string(level - 1) + ";";
        }
        xml += "'>";
    }
    xml += "]><a><Id>&l9;</Id></a>";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(idOf(bytesOf(xml)), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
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
// The text in another set, its declaration saying so; nullopt when a character has no place in it.
std::optional<std::string> redeclared(const std::string& text, const char* charset)
{
    std::string converted(text.size() * 4 + 16, '\0');
    UErrorCode status = U_ZERO_ERROR;
    UConverter* to = ucnv_open(charset, &status);
    ucnv_setFromUCallBack(to, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    const int32_t length =
        ucnv_fromUChars(to, converted.data(), static_cast<int32_t>(converted.size()),
                        unicode.getBuffer(), unicode.length(), &status);
    ucnv_close(to);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    converted.resize(static_cast<std::size_t>(length));
    const auto at = converted.find("encoding=\"");
    if (at == std::string::npos) {
        return std::nullopt;
    }
    const auto end = converted.find('"', at + 10);
    return converted.replace(at + 10, end - at - 10, charset);
}

// Each manifest of the corpus, written in other sets, gives the identifier it gives in UTF-8.
TEST_F(ManifestCorpus, GivesTheSameIdentifierInEverySetThatHoldsTheText)
{
    const auto peer = peerIDs();
    ASSERT_GT(peer.size(), 100u) << "corpus not found at " << corpus();
    for (const char* charset :
         {"windows-1252", "ISO-8859-15", "Shift_JIS", "EUC-JP", "EUC-KR", "Big5", "GBK"}) {
        int held = 0;
        for (const auto& [file, peerID] : peer) {
            const std::string text = test_support::readText(corpus() / "manifests" / file);
            const auto converted = redeclared(text, charset);
            if (!converted) {
                continue;
            }
            ++held;
            EXPECT_EQ(idOf(bytesOf(*converted)), idOf(bytesOf(text))) << file << " in " << charset;
        }
        EXPECT_GT(held, 100) << charset;
    }
}
#endif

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
