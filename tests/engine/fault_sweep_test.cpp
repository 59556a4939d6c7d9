// Fails every file operation of an install in turn, once and from then on, and checks after
// each run that the destination holds what the transaction promises.
#include "engine/zarpel_setup.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/faulty_file_manager.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace zarpel {

namespace {

using test_support::EngineFolders;
using test_support::FaultyFileManager;
using test_support::Snapshot;

struct Fixture {
    const char* name;
    bool destinationExists;
};

using platform::PosixOptions;

class FaultSweep : public ::testing::TestWithParam<
                       std::tuple<Fixture, FaultyFileManager::Mode, PosixOptions::Publication>> {};

void arrange(EngineFolders& folders, const Fixture& fixture)
{
    if (fixture.destinationExists) {
        folders.temp.write("Documents/wef/other.xml", test_support::foreignManifest());
        folders.temp.write("Documents/wef/notes.txt", "keep me");
    }
}

// Items that may remain after a failed write phase: the folders that creating the destination
// made (the rollback keeps them), and component files whose removal was made to fail.
bool mayRemain(const std::string& name, const std::string& kind, bool removalFailed)
{
    if (kind == "folder") {
        return name == "Documents" || name == "Documents/wef";
    }
    if (!removalFailed) {
        return false;
    }
    for (const auto& [fileName, identifier] : ZarpelSetup::components) {
        if (name == "Documents/wef/" + std::string(fileName)) {
            return kind == "file:" + test_support::shippedManifest(fileName);
        }
    }
    return false;
}

// Faults that the engine drops on purpose: an unreadable entry of the destination is ignored.
bool discarded(const FaultyFileManager::Fault& fault, const platform::Location& destination)
{
    return fault.operation == "read" && !fault.afterChange &&
           fault.item.parent().path() == destination.path();
}

TEST_P(FaultSweep, EveryFailureKeepsTheTransactionsPromise)
{
    const auto& [fixture, mode, publication] = GetParam();
    PosixOptions options;
    options.publication = publication;
    int successes = 0;
    int failures = 0;
    for (int at = 1; at < 1000; ++at) {
        SCOPED_TRACE("fault at operation " + std::to_string(at));
        EngineFolders folders;
        arrange(folders, fixture);
        const Snapshot before = test_support::snapshot(folders.temp.path());
        FaultyFileManager files(options);
        files.failAt(at, mode);

        std::optional<std::string> failure;
        try {
            const SetupResult result = ZarpelSetup::install(
                folders.resources, folders.destination, [] { return false; }, files);
            EXPECT_EQ(result, (SetupResult{2, 0}));
        } catch (const std::exception& error) {
            failure = error.what();
        }
        const Snapshot after = test_support::snapshot(folders.temp.path());

        if (!failure) {
            ++successes;
            Snapshot expected = before;
            expected["Documents"] = expected["Documents/wef"] = "folder";
            for (const auto& [fileName, identifier] : ZarpelSetup::components) {
                expected["Documents/wef/" + std::string(fileName)] =
                    "file:" + test_support::shippedManifest(fileName);
            }
            EXPECT_EQ(after, expected);
        } else {
            ++failures;
            // The failure reported is the first fault that the engine does not discard by
            // intent; only removals made during the rollback may fail after it.
            const auto& faults = files.faults();
            const auto reported = std::ranges::find_if(
                faults, [&](const auto& fault) { return !discarded(fault, folders.destination); });
            ASSERT_NE(reported, faults.end()) << *failure;
            EXPECT_EQ(*failure, reported->message) << "not the failure that started it";
            for (auto later = reported + 1; later != faults.end(); ++later) {
                EXPECT_EQ(later->operation, "remove") << later->message;
            }
            if (!files.changed()) {
                EXPECT_EQ(after, before);
            } else {
                const bool removalFailed = std::ranges::any_of(
                    files.faults(), [](const auto& fault) { return fault.operation == "remove"; });
                for (const auto& [name, kind] : before) {
                    EXPECT_EQ(after.count(name) ? after.at(name) : "(gone)", kind) << name;
                }
                for (const auto& [name, kind] : after) {
                    if (!before.count(name)) {
                        EXPECT_TRUE(mayRemain(name, kind, removalFailed)) << name << " remained";
                    }
                }
            }
        }
        if (files.faults().empty()) {
            break;
        }
    }
    EXPECT_GT(failures, 4);
    EXPECT_GE(successes, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Install, FaultSweep,
    ::testing::Combine(::testing::Values(Fixture{"existing", true}, Fixture{"missing", false}),
                       ::testing::Values(FaultyFileManager::Mode::once,
                                         FaultyFileManager::Mode::fromThenOn),
                       ::testing::Values(PosixOptions::Publication::unnamedFile,
                                         PosixOptions::Publication::hiddenTemporary)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) == FaultyFileManager::Mode::once ? "Once" : "FromThenOn") +
               (std::get<2>(info.param) == PosixOptions::Publication::unnamedFile
                    ? "UnnamedFile"
                    : "HiddenTemporary");
    });

} // namespace

} // namespace zarpel
