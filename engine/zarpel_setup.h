#pragma once

#include "engine/setup_result.h"
#include "platform/bytes.h"
#include "platform/file_manager.h"
#include "platform/location.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

// The installer engine: puts the add-in's manifest files into PowerPoint's add-in folder as one
// all-or-nothing step. No instances and no state; every operation is a free function.
//
// Every file operation goes through the FileManager that the caller hands in: the system's own in
// the program (assembled in main), a wrapper that fails chosen operations in tests.
//
// Failures are thrown: SetupFailure with the engine's own messages, or platform::FileError
// passed on unchanged. Every operation runs synchronously on the caller's thread.
namespace zarpel::ZarpelSetup {

// The add-in's manifest files: (file name, manifest identifier), in the order in which they are
// validated, planned, written and rolled back. The identifier is the manifest's Id as
// manifestID() returns it. The same file name is used in the resources and the destination.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 2> components{{
    {"zarpel.xml", "98b4939f-ac6e-4e44-b493-1a2a63ac1b6d"},
    {"zarpel_presenter.xml", "5c983f46-b22e-4559-ace9-2dde2d15547e"},
}};

// The identifier of one manifest: the text of every element named exactly "Id" (as written, no
// namespace processing, nested element text included, several joined in document order),
// trimmed of white space and line breaks at both ends and lower-cased.
//
// Throws SetupFailure("An add-in setup file could not be read. ...") when the bytes are not one
// well-formed XML document or no character was collected. Nothing outside the bytes is read:
// no external entity, no DTD.
std::string manifestID(const platform::Bytes& contents);

// Refuses a redirected location: throws SetupFailure("The PowerPoint setup folder is
// redirected. ...") when the location, in standard form, or any of its ancestors below the root
// is a symbolic link. Items whose attributes cannot be read count as no link. Changes nothing.
//
// install does not call it: asking by path first would leave a moment in which a folder could
// be swapped for a link. It refuses a link with this same failure where it meets one instead,
// opening every folder on the way following no link and reading every entry without following
// one (steps 2 and 3 below).
void checkPath(const platform::Location& location, platform::FileManager& files);

// Installs the manifests of `resources` into `destination` (which need not exist).
//
// The calling sequence and its guarantees:
//  1. powerPointRunning() is asked; true fails.
//  2. The destination's parent (or, while that is missing, the nearest of its folders that
//     exists) is opened following no link in any component, and its lock is taken; then the
//     destination, when it exists, is opened from there and its own lock taken too. Locks are
//     taken from the top down, the destination's last. A run that finds a lock taken waits a
//     bounded time, then goes on and sees what the other run left; if the wait runs out, it fails
//     ("Another Zarpel setup is running. ...") with nothing changed. The locks are held until the
//     call ends. A folder that may be searched but not read (Documents at 0311) is opened to be
//     searched only and gives no lock: the destination's own serves. Where the system gives no
//     lock at all (flock refused), the run goes on unlocked. Everything opened is held open for
//     the rest of the call: every later read, write and removal happens in that very folder,
//     even if a path leading to it is replaced meanwhile. A symbolic link on the way is refused
//     as a redirection (checkPath's failure).
//  3. The destination's entries whose extension is "xml" in any letter case are read, up to
//     1 MiB each, and grouped by identifier; a symbolic link among them is a redirection, any
//     other unreadable or larger entry is ignored. Leftover temporaries of interrupted runs
//     are noted.
//  4. Each component's resource manifest is read and proven by its identifier; an existing copy
//     of it under any name is kept (preserved); more than one copy fails. An item under the
//     component's file name that is no copy fails, unless it is our own file as far as the
//     system can tell (Folder::isOwnFile: an ordinary file with one name, the running user's
//     and writable by that user, neither append-only nor immutable) whose bytes are a proper
//     prefix of the shipped manifest (empty included): our own write under the final name, cut
//     short by a crash or a power loss, which is finished in step 6. Where the folder tells
//     names apart without regard to letter case, the item under the component's name may be
//     listed under another case (Zarpel.xml): it is then named so in the failure, and never
//     finished, since this program makes its files under its own names.
//  5. powerPointRunning() is asked again, also when nothing is to be written; true fails.
//  Every failure up to here leaves the destination exactly as it was.
//  6. When something is to be written and the destination is missing, the missing folders are
//     created, each in its parent, and the destination's lock is taken before anything is made
//     in it (a wait that runs out fails as in step 2, the folders staying); steps 3 and 4 are
//     then done again there, since another run may have been first. So every run surveys and
//     writes the destination only while holding its lock, whatever existed when each started.
//     The leftover temporaries are removed (errors dropped), also when nothing is to be
//     written, but only by a run that holds the destination's lock: without it, a temporary may
//     be another run's, still being written. Then each planned file is published (never
//     replacing an item; Folder::publishFile says what a crash or a power loss can leave on
//     each kind of file system), or finished when it was found cut short, read back through its
//     name and compared with the bytes written. A name found taken when publishing converges,
//     for runs that no lock serialised: taken by a copy of the component, it counts as
//     preserved; by a proper prefix of the manifest, another run's write under the final name,
//     it is finished with the same bytes (or, found whole by then, counts as preserved). When a
//     publication, read-back or comparison fails, every file created in this call is removed
//     if it is still that very file, never another that took its name (errors of those
//     removals are dropped), the folders and any file finished stay, and the failure that
//     started the rollback is thrown. No other item that existed before the call is changed or
//     removed.
//  7. A run that holds the destination's lock answers now. A run that could not take it (no
//     lock can be had there) looks once more: it surveys the destination again, and answers
//     only when every component has exactly one copy there; otherwise it plans and writes
//     again (step 6, without removing leftovers), and after three such rounds fails ("Zarpel
//     could not verify the installed files. ...").
//
// Success is reported only when it is true: when the call ends, every component is in the
// destination exactly once, a file this call wrote or finished, or a copy that is there at that
// moment. Returns the number of files created or finished by this call and of copies preserved;
// they add up to the number of components.
SetupResult install(const platform::Location& resources, const platform::Location& destination,
                    const std::function<bool()>& powerPointRunning, platform::FileManager& files);

} // namespace zarpel::ZarpelSetup
