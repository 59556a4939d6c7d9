#include "engine/manifest_parser.h"
#include "engine/redirection.h"
#include "engine/setup_failure.h"
#include "engine/zarpel_setup.h"
#include "platform/file_error.h"
#include "settings.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>
#include <vector>

namespace ZarpelSetup {
namespace {

using platform::Bytes;
using platform::FileError;
using platform::FileIdentity;
using platform::FileManager;
using platform::Folder;
using platform::Location;

// The largest destination entry that is read. The largest real manifest is a few tens of
// kilobytes; anything beyond this counts as unreadable.
constexpr std::size_t entryLimit = std::size_t{1024} * 1024;

// The names of the destination's entries that carry a component's identifier. No list is empty.
using CopiesMap = std::unordered_map<std::string, std::vector<std::string>>;

struct PlannedFile {
    std::string_view name;
    Bytes bytes;
};

struct Plan {
    std::vector<PlannedFile> writes;
    std::int64_t preserved = 0;
};

struct WrittenFile {
    std::string_view name;
    FileIdentity identity;
};

// The destination's chain as far as it exists: the deepest of its folders that could be opened,
// and the names below it that are still to be created (none when the destination is open).
struct Destination {
    std::unique_ptr<Folder> folder;
    std::vector<std::string> missing;

    Folder* opened() const { return missing.empty() ? folder.get() : nullptr; }
};

std::string support()
{
    return std::string(settings::supportAddress);
}

bool hasXMLExtension(std::string_view name)
{
    const auto dot = name.rfind('.');
    const std::string_view extension =
        dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    return std::ranges::equal(extension, std::string_view("xml"), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

// Opens the destination, following no link on the way, and holds it open from then on. A
// symbolic link anywhere on the way is a redirection. A destination that does not exist yet is
// left to be created: its folders are tried upward until one opens, and those below it are
// created later, each in its parent. Any other failure to open is the destination's failure.
Destination openDestination(const Location& location, FileManager& files)
{
    Location folder = location.standardized();
    std::vector<std::string> missing;
    for (;;) {
        try {
            return {files.openFolder(folder), {missing.rbegin(), missing.rend()}};
        } catch (const FileError& error) {
            if (error.isSymbolicLink()) {
                detail::failRedirected();
            }
            if (!error.isMissing() || folder.isRoot()) {
                throw;
            }
        }
        missing.emplace_back(folder.lastComponent());
        folder = folder.parent();
    }
}

bool isComponentIdentifier(std::string_view identifier)
{
    return std::ranges::any_of(
        components, [&](const auto& component) { return component.second == identifier; });
}

// Reads each xml entry once, as the listing goes. Only entries that carry a component's
// identifier are kept: no other can decide anything, so memory does not grow with the number of
// foreign manifests.
CopiesMap surveyDestination(Folder* destination)
{
    CopiesMap copies;
    if (destination == nullptr) {
        return copies;
    }
    destination->listEntries([&](std::string_view name) {
        if (!hasXMLExtension(name)) {
            return;
        }
        detail::ManifestParser parser;
        try {
            destination->readFile(name, parser, entryLimit);
            std::string identifier = parser.identifier();
            if (isComponentIdentifier(identifier)) {
                copies[std::move(identifier)].emplace_back(name);
            }
        } catch (const FileError& error) {
            // A link is a redirection; anything unreadable is not an add-in copy that could be
            // kept, and is ignored.
            if (error.isSymbolicLink()) {
                detail::failRedirected();
            }
        } catch (const SetupFailure&) {
            // No readable identifier: likewise ignored.
        }
    });
    return copies;
}

// Decides for one component between keeping the existing copy and writing the shipped one.
void planComponent(std::string_view fileName, std::string_view identifier,
                   const Location& resources, Folder* destination, const CopiesMap& copies,
                   FileManager& files, Plan& plan)
{
    Bytes bytes = files.contentsOfFile(resources.appending(fileName));
    if (manifestID(bytes) != identifier) {
        throw SetupFailure(
            "The downloaded setup files do not match Zarpel. Please download setup again.");
    }
    const auto found = copies.find(std::string(identifier));
    const std::size_t count = found == copies.end() ? 0 : found->second.size();
    if (count > 1) {
        throw SetupFailure(
            "More than one copy of a Zarpel add-in is installed. Nothing has changed. Contact " +
            support() + " for help keeping the right copy.");
    }
    if (count == 1) {
        ++plan.preserved;
        return;
    }
    if (destination != nullptr && destination->entryExists(fileName)) {
        throw SetupFailure("An existing file named " + std::string(fileName) +
                           " belongs to a different or unreadable setup. Nothing has changed. "
                           "Contact " +
                           support() + ".");
    }
    plan.writes.push_back({fileName, std::move(bytes)});
}

Folder& createDestination(Destination& destination)
{
    for (const std::string& name : destination.missing) {
        destination.folder = destination.folder->createFolder(name);
    }
    destination.missing.clear();
    return *destination.folder;
}

// Compares a file's bytes, as they arrive, with the bytes expected.
class Comparison final : public platform::ByteSink {
public:
    explicit Comparison(const Bytes& expected)
        : expected_(expected)
        , chunk_(detail::ManifestParser::chunkSize)
    {
    }

    std::span<std::byte> buffer() override { return chunk_; }
    bool received(std::size_t length, bool last) override
    {
        const auto got = std::span(chunk_).first(length);
        const auto rest = std::span(expected_).subspan(compared_);
        differs_ = length > rest.size() || !std::ranges::equal(got, rest.first(length));
        compared_ += length;
        ended_ = last;
        return !differs_;
    }
    bool matches() const { return ended_ && !differs_ && compared_ == expected_.size(); }

private:
    const Bytes& expected_;
    Bytes chunk_;
    std::size_t compared_ = 0;
    bool ended_ = false;
    bool differs_ = false;
};

// Removes every file this call created, each only while it is still that file. Their removal
// errors are dropped: the caller reports the failure that made the rollback necessary.
void rollBack(const std::vector<WrittenFile>& written, Folder& destination) noexcept
{
    for (const auto& [name, identity] : written) {
        try {
            destination.removeFile(name, identity);
        } catch (...) {
        }
    }
}

std::int64_t writeAndVerify(const std::vector<PlannedFile>& writes, Folder& destination)
{
    std::vector<WrittenFile> written;
    written.reserve(writes.size());
    try {
        for (const auto& [name, bytes] : writes) {
            const FileIdentity identity = destination.publishFile(name, bytes);
            written.push_back({name, identity});
            Comparison comparison(bytes);
            const FileIdentity read =
                destination.readFile(name, comparison, std::max(entryLimit, bytes.size()));
            if (read != identity || !comparison.matches()) {
                throw SetupFailure(
                    "Zarpel could not verify the installed files. Please try again.");
            }
        }
    } catch (...) {
        rollBack(written, destination);
        throw;
    }
    return static_cast<std::int64_t>(written.size());
}

} // namespace

SetupResult install(const Location& resources, const Location& destination,
                    const std::function<bool()>& powerPointRunning, FileManager& files)
{
    if (powerPointRunning()) {
        throw SetupFailure(
            "Save your presentation and quit PowerPoint, then click Set up Zarpel again.");
    }
    Destination folder = openDestination(destination, files);

    const CopiesMap copies = surveyDestination(folder.opened());
    Plan plan;
    for (const auto& [fileName, identifier] : components) {
        planComponent(fileName, identifier, resources, folder.opened(), copies, files, plan);
    }

    if (powerPointRunning()) {
        throw SetupFailure("PowerPoint has opened. Please quit it before continuing.");
    }
    if (plan.writes.empty()) {
        return {0, plan.preserved};
    }
    return {writeAndVerify(plan.writes, createDestination(folder)), plan.preserved};
}

} // namespace ZarpelSetup
