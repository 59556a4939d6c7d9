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
using platform::FileManager;
using platform::Location;

// Every entry of the destination that carries a given identifier. No list is empty.
using CopiesMap = std::unordered_map<std::string, std::vector<Location>>;

struct PlannedFile {
    Location target;
    Bytes bytes;
};

struct Plan {
    std::vector<PlannedFile> writes;
    std::int64_t preserved = 0;
};

std::string support()
{
    return std::string(settings::supportAddress);
}

bool hasXMLExtension(const Location& entry)
{
    const std::string_view extension = entry.extension();
    return std::ranges::equal(extension, std::string_view("xml"), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

CopiesMap surveyDestination(const Location& destination, FileManager& files)
{
    CopiesMap copies;
    if (!files.fileExists(destination)) {
        return copies;
    }
    for (const Location& entry : files.contentsOfDirectory(destination)) {
        if (!hasXMLExtension(entry)) {
            continue;
        }
        checkPath(entry, files);
        try {
            // The bytes go out of scope as soon as the identifier is known.
            copies[manifestID(files.contentsOfFile(entry))].push_back(entry);
        } catch (const platform::FileError&) {
            // Unreadable: not an add-in copy that could be kept; ignored.
        } catch (const SetupFailure&) {
            // No readable identifier: likewise ignored.
        }
    }
    return copies;
}

// Decides for one component between keeping the existing copy and writing the shipped one.
void planComponent(std::string_view fileName, std::string_view identifier,
                   const Location& resources, const Location& destination, const CopiesMap& copies,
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
    Location target = destination.appending(fileName);
    if (files.fileExists(target)) {
        throw SetupFailure("An existing file named " + std::string(fileName) +
                           " belongs to a different or unreadable setup. Nothing has changed. "
                           "Contact " +
                           support() + ".");
    }
    plan.writes.push_back({std::move(target), std::move(bytes)});
}

// Removes every file this call created. Their removal errors are dropped: the caller reports
// the failure that made the rollback necessary.
void rollBack(const std::vector<Location>& written, FileManager& files) noexcept
{
    for (const Location& file : written) {
        try {
            files.removeItem(file);
        } catch (...) {
        }
    }
}

std::int64_t writeAndVerify(const std::vector<PlannedFile>& writes, FileManager& files)
{
    std::vector<Location> written;
    written.reserve(writes.size());
    try {
        for (const auto& [target, bytes] : writes) {
            files.writeNewFile(target, bytes);
            written.push_back(target);
            if (files.contentsOfFile(target) != bytes) {
                throw SetupFailure(
                    "Zarpel could not verify the installed files. Please try again.");
            }
        }
    } catch (...) {
        rollBack(written, files);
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
    checkPath(destination, files);

    const CopiesMap copies = surveyDestination(destination, files);
    Plan plan;
    for (const auto& [fileName, identifier] : components) {
        planComponent(fileName, identifier, resources, destination, copies, files, plan);
    }

    if (powerPointRunning()) {
        throw SetupFailure("PowerPoint has opened. Please quit it before continuing.");
    }
    if (plan.writes.empty()) {
        return {0, plan.preserved};
    }

    files.createDirectory(destination);
    return {writeAndVerify(plan.writes, files), plan.preserved};
}

} // namespace ZarpelSetup
