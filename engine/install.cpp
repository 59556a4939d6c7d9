#include "engine/manifest_parser.h"
#include "engine/redirection.h"
#include "engine/setup_failure.h"
#include "engine/zarpel_setup.h"
#include "platform/file_error.h"
#include "settings.h"

#include <algorithm>
#include <cctype>
#include <optional>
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
constexpr std::size_t entryLimit = detail::ManifestParser::sizeLimit;

// How many times a run that no lock serialised plans and writes before its answer, while other
// runs keep changing the destination under it.
constexpr int unlockedRounds = 3;

// The names of the destination's entries that carry a component's identifier. No list is empty.
using CopiesMap = std::unordered_map<std::string, std::vector<std::string>>;

struct PlannedFile {
    std::string_view name;
    std::string_view identifier;
    Bytes bytes;
    // The entry under `name` holds a proper prefix of bytes: our own interrupted write, which is
    // finished rather than published anew.
    bool complete = false;
};

struct Plan {
    std::vector<PlannedFile> writes;
    std::int64_t preserved = 0;
};

struct Outcome {
    std::int64_t installed = 0;
    std::int64_t kept = 0;
    // The names of the files installed, written or finished by this call.
    std::vector<std::string_view> names;
};

struct WrittenFile {
    std::string_view name;
    FileIdentity identity;
};

// The destination as far as it exists, opened with the locks held. `parent` is the deepest
// existing folder at or above the destination's parent, locked first, so that runs usually wait
// before anything is changed. `folder` is the destination when it exists, locked too: every run
// surveys and writes the destination only while it holds the destination's own lock, whatever
// existed when each started. Otherwise `missing` names the folders below `parent` that are
// still to be created, the destination last.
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
    // By component's file name: the entry whose name differs from it in letter case only, when
    // no entry has the name exactly. On a volume that tells names apart without regard to case
    // (the Mac's default), that entry is the one under the component's name.
    std::unordered_map<std::string_view, std::string> otherCase;
};

bool sameIgnoringCase(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

std::string support()
{
    return std::string(settings::supportAddress);
}

bool hasXMLExtension(std::string_view name)
{
    const auto dot = name.rfind('.');
    const std::string_view extension =
        dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    return sameIgnoringCase(extension, "xml");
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
// waiting a bounded time for another run, and only then opens what lies below, the destination
// locked in turn when it exists, so that a run that waited sees what the other left. Everything
// stays open until the call ends: a swap of any folder on the path moves nothing elsewhere.
// Locks are taken from the top down and the destination's last, so two runs never wait for
// each other at once.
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
        if (!opened.folder->lockExclusively()) {
            failAnotherSetup();
        }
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
    std::vector<std::string_view> exact;
    destination->listEntries([&](std::string_view name) {
        for (const auto& [fileName, identifier] : components) {
            if (name == fileName) {
                exact.push_back(fileName);
            } else if (name.size() == fileName.size() && sameIgnoringCase(name, fileName)) {
                survey.otherCase[fileName] = name;
            }
        }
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
            // Ruled out by its first characters, as most foreign entries are: no failure to
            // throw and catch.
            if (parser.unwanted()) {
                return;
            }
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
    for (const std::string_view fileName : exact) {
        survey.otherCase.erase(fileName);
    }
    return survey;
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
    // The file held the first bytes expected and fewer than all, possibly none.
    bool properPrefix() const { return ended_ && !differs_ && compared_ < expected_.size(); }

private:
    const Bytes& expected_;
    Bytes chunk_;
    std::size_t compared_ = 0;
    bool ended_ = false;
    bool differs_ = false;
};

// Whether the entry carries the component's identifier: a copy made by another run meanwhile.
bool carriesIdentifier(Folder& destination, std::string_view name, std::string_view identifier)
{
    detail::ManifestParser parser;
    try {
        destination.readFile(name, parser, entryLimit);
        return parser.identifier() == identifier;
    } catch (const FileError&) {
    } catch (const SetupFailure&) {
    }
    return false;
}

[[noreturn]] void failForeignItem(std::string_view fileName)
{
    throw SetupFailure("An existing file named " + std::string(fileName) +
                       " belongs to a different or unreadable setup. Nothing has changed. "
                       "Contact " +
                       support() + ".");
}

// What the entry under a component's name holds, beside no copy of it.
enum class Found {
    // Anything that is not ours to finish: a file in the way.
    foreign,
    // A proper prefix of the shipped bytes, empty included, in a file that is ours as far as the
    // system can tell (Folder::isOwnFile): what a publication under the final name leaves when
    // it is cut short. No other program writes the first bytes of this very file.
    ourInterruptedWrite,
    // The shipped bytes whole: another run's write under the final name, finished meanwhile.
    whole,
};

Found examineEntry(Folder& destination, std::string_view fileName, const Bytes& bytes)
{
    Comparison comparison(bytes);
    try {
        destination.readFile(fileName, comparison, bytes.size());
    } catch (const FileError& error) {
        // The survey has already refused a link under any xml name, a component's included: this
        // serves only a link that another party made after the listing, which no test makes.
        if (error.isSymbolicLink()) {
            detail::failRedirected();
        }
        return Found::foreign;
    }
    if (comparison.matches()) {
        return Found::whole;
    }
    return comparison.properPrefix() && destination.isOwnFile(fileName) ? Found::ourInterruptedWrite
                                                                        : Found::foreign;
}

// Decides for one component between keeping the existing copy and writing the shipped one.
void planComponent(std::string_view fileName, std::string_view identifier,
                   const Location& resources, Folder* destination, const Survey& survey,
                   FileManager& files, Plan& plan)
{
    Bytes bytes = files.readWholeFile(resources.appending(fileName));
    if (manifestID(bytes) != identifier) {
        throw SetupFailure(
            "The downloaded setup files do not match Zarpel. Please download setup again.");
    }
    const auto found = survey.copies.find(std::string(identifier));
    const std::size_t count = found == survey.copies.end() ? 0 : found->second.size();
    if (count > 1) {
        throw SetupFailure(
            "More than one copy of a Zarpel add-in is installed. Nothing has changed. Contact " +
            support() + " for help keeping the right copy.");
    }
    if (count == 1) {
        ++plan.preserved;
        return;
    }
    bool complete = false;
    if (destination != nullptr && destination->entryExists(fileName)) {
        // Made after the listing passed (another run that no lock held back): a copy all the same.
        if (carriesIdentifier(*destination, fileName, identifier)) {
            ++plan.preserved;
            return;
        }
        if (const auto other = survey.otherCase.find(fileName); other != survey.otherCase.end()) {
            // The name as the folder keeps it: this program makes its files under its own.
            failForeignItem(other->second);
        }
        const Found found = examineEntry(*destination, fileName, bytes);
        if (found == Found::whole) {
            ++plan.preserved;
            return;
        }
        if (found == Found::foreign) {
            failForeignItem(fileName);
        }
        complete = true;
    }
    plan.writes.push_back({fileName, identifier, std::move(bytes), complete});
}

// Creates the folders still missing, each in its parent; one that another program made
// meanwhile is accepted. The destination's lock is taken before anything is made inside it, so
// a run that made it and one that found it made serialise there as on any existing destination.
// The parent, and its lock, stay.
Folder& createDestination(Destination& destination)
{
    std::unique_ptr<Folder> created;
    for (const std::string& name : destination.missing) {
        created = (created ? *created : *destination.parent).createFolder(name);
    }
    if (!created->lockExclusively()) {
        failAnotherSetup();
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

// Publishes each planned file (or finishes our own interrupted write of it), reads it back and
// compares. A name found taken when publishing converges rather than fails: by a copy of the
// component, which another run made meanwhile (no lock binds a run that could take none), it
// counts as kept; by a proper prefix, that run's write under the final name still going on or
// cut short, it is finished with the same bytes. Only the files this call created are rolled
// back; a file it finished stays, whole or a longer prefix.
Outcome writeAndVerify(const std::vector<PlannedFile>& writes, Folder& destination)
{
    std::vector<WrittenFile> written;
    written.reserve(writes.size());
    Outcome outcome;
    try {
        for (const auto& [name, identifier, bytes, complete] : writes) {
            std::optional<FileIdentity> finished;
            FileIdentity identity;
            if (complete) {
                finished = destination.completeFile(name, bytes);
                if (!finished) {
                    if (carriesIdentifier(destination, name, identifier)) {
                        ++outcome.kept;
                        continue;
                    }
                    failForeignItem(name);
                }
            } else {
                try {
                    identity = destination.publishFile(name, bytes);
                    written.push_back({name, identity});
                } catch (const FileError& error) {
                    if (error.reason() != FileError::Reason::nameTaken) {
                        throw;
                    }
                    if (carriesIdentifier(destination, name, identifier)) {
                        ++outcome.kept;
                        continue;
                    }
                    finished = destination.completeFile(name, bytes);
                    if (!finished) {
                        // Finished meanwhile by the run that was writing it: a copy all the same.
                        if (carriesIdentifier(destination, name, identifier)) {
                            ++outcome.kept;
                            continue;
                        }
                        throw;
                    }
                }
            }
            if (finished) {
                identity = *finished;
            }
            ++outcome.installed;
            outcome.names.push_back(name);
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
    return outcome;
}

Plan planInstall(const Location& resources, Folder* destination, const Survey& survey,
                 FileManager& files)
{
    Plan plan;
    for (const auto& [fileName, identifier] : components) {
        planComponent(fileName, identifier, resources, destination, survey, files, plan);
    }
    return plan;
}

// When every component has exactly one copy, how many of them are under a name this run wrote.
std::optional<std::int64_t> countOnce(const CopiesMap& copies,
                                      const std::vector<std::string_view>& written)
{
    std::int64_t installed = 0;
    for (const auto& [fileName, identifier] : components) {
        const auto found = copies.find(std::string(identifier));
        if (found == copies.end() || found->second.size() != 1) {
            return std::nullopt;
        }
        if (std::ranges::find(written, std::string_view(found->second.front())) != written.end()) {
            ++installed;
        }
    }
    return installed;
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

    Survey survey = surveyDestination(folder.opened());
    Plan plan = planInstall(resources, folder.opened(), survey, files);

    if (powerPointRunning()) {
        throw SetupFailure("PowerPoint has opened. Please quit it before continuing.");
    }
    if (!plan.writes.empty() && folder.opened() == nullptr) {
        createDestination(folder);
        // Another run may have found the destination made and written in it before this one
        // held its lock: what it holds now decides.
        survey = surveyDestination(folder.opened());
        plan = planInstall(resources, folder.opened(), survey, files);
    }
    if (folder.opened() == nullptr) {
        return {0, plan.preserved};
    }
    Folder& opened = *folder.opened();
    // Only a run that holds the destination's lock knows that no other is writing there: a
    // temporary found without it may be another run's, still being written.
    const bool serialised = opened.holdsLock();
    if (serialised) {
        removeLeftovers(survey.leftovers, opened);
    }
    std::vector<std::string_view> ours;
    for (int round = 1;; ++round) {
        const Outcome outcome = writeAndVerify(plan.writes, opened);
        ours.insert(ours.end(), outcome.names.begin(), outcome.names.end());
        if (serialised) {
            return {outcome.installed, plan.preserved + outcome.kept};
        }
        // No lock held the other runs back: what the destination holds now, not what this run
        // did, is the answer. A copy another run made and then rolled back is made again.
        survey = surveyDestination(&opened);
        if (const auto installed = countOnce(survey.copies, ours)) {
            return {*installed, static_cast<std::int64_t>(components.size()) - *installed};
        }
        if (round == unlockedRounds) {
            throw SetupFailure("Zarpel could not verify the installed files. Please try again.");
        }
        plan = planInstall(resources, &opened, survey, files);
    }
}

} // namespace zarpel::ZarpelSetup
