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

namespace zarpel::ZarpelSetup {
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

// The destination as far as it exists, opened with the lock held. `parent` is the deepest
// existing folder at or above the destination's parent: every run on the same destination
// takes its lock, whether the destination exists yet or not, and holds it until the call ends.
// `folder` is the destination when it exists; otherwise `missing` names the folders below
// `parent` that are still to be created, the destination last.
struct Destination {
    std::unique_ptr<Folder> parent;
    std::unique_ptr<Folder> folder;
    std::vector<std::string> missing;

    Folder* opened() const { return folder.get(); }
};

// What the survey found besides copies: leftover temporaries of earlier runs.
struct Survey {
    CopiesMap copies;
    std::vector<std::string> leftovers;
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

[[noreturn]] void failAnotherSetup()
{
    throw SetupFailure("Another Zarpel setup is running. Nothing has changed. Wait until it has "
                       "finished, then click Set up Zarpel again.");
}

// Opens `location`, following no link on the way; a symbolic link anywhere on the way is a
// redirection, and any other failure but a missing folder is the failure of that folder.
std::unique_ptr<Folder> openOrMissing(FileManager& files, const Location& location)
{
    try {
        return files.openFolder(location);
    } catch (const FileError& error) {
        if (error.isSymbolicLink()) {
            detail::failRedirected();
        }
        if (!error.isMissing() || location.isRoot()) {
            throw;
        }
    }
    return nullptr;
}

std::unique_ptr<Folder> openOrMissing(Folder& parent, const std::string& name)
{
    try {
        return parent.openFolder(name);
    } catch (const FileError& error) {
        if (error.isSymbolicLink()) {
            detail::failRedirected();
        }
        if (!error.isMissing()) {
            throw;
        }
    }
    return nullptr;
}

// Opens the destination's parent (or the nearest of its folders that exists), takes its lock,
// waiting a bounded time for another run, and only then opens what lies below, so that a run
// that waited sees what the other left. Everything stays open until the call ends: a swap of
// any folder on the path moves nothing elsewhere.
Destination openDestination(const Location& location, FileManager& files)
{
    const Location destination = location.standardized();
    Destination opened;
    if (destination.isRoot()) {
        opened.parent = files.openFolder(destination);
        if (!opened.parent->lockExclusively()) {
            failAnotherSetup();
        }
        opened.folder = files.openFolder(destination);
        return opened;
    }
    std::vector<std::string> missing{std::string(destination.lastComponent())};
    Location folder = destination.parent();
    while (!(opened.parent = openOrMissing(files, folder))) {
        missing.emplace_back(folder.lastComponent());
        folder = folder.parent();
    }
    if (!opened.parent->lockExclusively()) {
        failAnotherSetup();
    }
    std::ranges::reverse(missing);
    Folder* at = opened.parent.get();
    std::unique_ptr<Folder> below;
    std::size_t found = 0;
    for (; found < missing.size(); ++found) {
        std::unique_ptr<Folder> next = openOrMissing(*at, missing[found]);
        if (!next) {
            break;
        }
        below = std::move(next);
        at = below.get();
    }
    if (found == missing.size()) {
        opened.folder = std::move(below);
    } else {
        // Created later, from the parent down; a partly existing chain is walked again then.
        opened.missing = std::move(missing);
    }
    return opened;
}

bool isComponentIdentifier(std::string_view identifier)
{
    return std::ranges::any_of(
        components, [&](const auto& component) { return component.second == identifier; });
}

// Reads each xml entry once, as the listing goes. Only entries that carry a component's
// identifier are kept: no other can decide anything, so memory does not grow with the number of
// foreign manifests.
Survey surveyDestination(Folder* destination)
{
    Survey survey;
    CopiesMap& copies = survey.copies;
    if (destination == nullptr) {
        return survey;
    }
    destination->listEntries([&](std::string_view name) {
        if (destination->isLeftoverTemporary(name)) {
            survey.leftovers.emplace_back(name);
            return;
        }
        if (!hasXMLExtension(name)) {
            return;
        }
        // Reading stops once the entry cannot be a copy of either component.
        detail::ManifestParser parser(detail::componentIdentifiers);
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
    return survey;
}

// Decides for one component between keeping the existing copy and writing the shipped one.
void planComponent(std::string_view fileName, std::string_view identifier,
                   const Location& resources, Folder* destination, const CopiesMap& copies,
                   FileManager& files, Plan& plan)
{
    Bytes bytes = files.readWholeFile(resources.appending(fileName));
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

// Creates the folders still missing, each in its parent; one that another program made
// meanwhile is accepted. The parent, and its lock, stay.
Folder& createDestination(Destination& destination)
{
    if (destination.folder) {
        return *destination.folder;
    }
    std::unique_ptr<Folder> created;
    for (const std::string& name : destination.missing) {
        created = (created ? *created : *destination.parent).createFolder(name);
    }
    destination.folder = std::move(created);
    destination.missing.clear();
    return *destination.folder;
}

// Removes what interrupted runs left (they are ours by their exact name, and only ordinary
// files are removed). Best effort: a leftover that cannot be removed harms nothing.
void removeLeftovers(const std::vector<std::string>& leftovers, Folder& destination) noexcept
{
    for (const std::string& name : leftovers) {
        try {
            destination.removeLeftoverTemporary(name);
        } catch (...) {
        }
    }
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

    const Survey survey = surveyDestination(folder.opened());
    Plan plan;
    for (const auto& [fileName, identifier] : components) {
        planComponent(fileName, identifier, resources, folder.opened(), survey.copies, files, plan);
    }

    if (powerPointRunning()) {
        throw SetupFailure("PowerPoint has opened. Please quit it before continuing.");
    }
    if (plan.writes.empty()) {
        return {0, plan.preserved};
    }
    Folder& created = createDestination(folder);
    removeLeftovers(survey.leftovers, created);
    return {writeAndVerify(plan.writes, created), plan.preserved};
}

} // namespace zarpel::ZarpelSetup
