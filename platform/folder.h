#pragma once

#include "platform/bytes.h"
#include "platform/location.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace zarpel::platform {

// Which file an item is. Equal identities mean the very same file (device and inode), whatever
// its name.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    bool operator==(const FileIdentity&) const = default;
};

// Takes a file's bytes in chunks, into buffers of its own, so that reading copies nothing and
// holds no more than one chunk.
class ByteSink {
public:
    virtual ~ByteSink() = default;

    // Room for the next chunk; never empty.
    virtual std::span<std::byte> buffer() = 0;
    // The first `length` bytes of the last buffer hold the file's next bytes (possibly none);
    // `last` says that they end the file. Answers false to stop reading early, which is not an
    // error.
    virtual bool received(std::size_t length, bool last) = 0;
};

// An open folder. Every operation names an entry directly inside it by its bare name (no
// separator, never "." or "..") and works on the folder that was opened, whatever later happens
// to the path that led to it: a folder moved or replaced by a symbolic link after it was opened
// cannot send a read, a write or a removal anywhere else. Failures are FileError.
//
// A symbolic link is never followed: operations that meet one fail with a FileError for which
// isSymbolicLink() is true.
//
// What can be left is said per operation, for a crash (the process ending at any instruction)
// and for a power loss (the machine stopping, so that only what was flushed to stable storage
// survives). Operations that only read leave nothing either way.
class Folder {
public:
    virtual ~Folder() = default;

    // Where the folder was when it was opened; used to name items in error texts. Asks nothing
    // of the file system.
    virtual const Location& location() const = 0;

    // Takes the folder's advisory lock, shared by every program that takes it the same way
    // (flock), and holds it until this object is gone. When another holds it, waits a bounded
    // time (the layer's choice) and answers false if it is still taken then. Where no such lock
    // can be had it answers true without a lock, and nothing is serialised: the file system
    // refuses such locks (a network home folder), or the folder was opened to be searched only,
    // because reading it is not permitted (a lock needs a readable descriptor). The lock binds
    // only programs that take it; it changes nothing on disk, and a crash or a power loss
    // releases it.
    virtual bool lockExclusively() = 0;
    // Whether this object holds the folder's lock: false before lockExclusively, and after it
    // where no lock could be had. Only a held lock serialises this program's runs. Asks nothing
    // of the file system.
    virtual bool holdsLock() const = 0;

    // Calls visit with the name of each entry directly inside, hidden ones included, in no
    // particular order, as the listing is read: no list of names is held. Not a snapshot: an
    // entry made or removed meanwhile may or may not be visited. A failure of the listing is
    // thrown after the names already visited; what visit throws ends the listing and goes on to
    // the caller.
    virtual void listEntries(const std::function<void(std::string_view name)>& visit) = 0;
    // Whether an item of any kind has the name, a symbolic link included (dangling or not).
    // Never throws.
    virtual bool entryExists(std::string_view name) = 0;

    // Opens the folder `name`: to be read, or, where reading it is not permitted, to be searched
    // only (every operation on what lies inside works; its listing and its lock do not).
    virtual std::unique_ptr<Folder> openFolder(std::string_view name) = 0;
    // Creates the folder `name`, flushes this folder's entries to stable storage, then opens it.
    // A folder already there is accepted and opened. Creating is atomic; the whole call is not:
    // when the flush or the opening fails, the new folder stays and the call fails. A crash
    // after the creation leaves the empty folder; a power loss before the flush may lose it,
    // never leave another item in its place.
    virtual std::unique_ptr<Folder> createFolder(std::string_view name) = 0;

    // Reads the ordinary file `name` into sink. Anything else (a folder, a FIFO, a device) fails
    // at once, without blocking and without opening it. A file of more than `limit` bytes fails
    // as too large before it is read, and so does one that grows past `limit` while it is read.
    // Not a snapshot: a file changed while it is read gives what was there as each chunk was
    // read. Returns the identity of the file read.
    virtual FileIdentity readFile(std::string_view name, ByteSink& sink, std::size_t limit) = 0;

    // Publishes a new file `name` that holds exactly bytes, never replacing an item: when any
    // item has the name, this fails (FileError::Reason::nameTaken) and changes nothing there.
    // The file's bytes are flushed to stable storage before it gets its name, and the folder's
    // entries last. Returns the new file's identity. How the name is given depends on what the
    // file system offers; the folder decides at its first publication and keeps to it, only ever
    // moving down this list. What a crash (the process ending at any instruction) and a power
    // loss (only what was flushed survives) can leave, for each:
    //
    //  1. An unnamed file in the folder, written and flushed, then linked under `name` (Linux's
    //     O_TMPFILE, through the process files). This is atomic: the name appears with the whole
    //     content or not at all. A crash leaves nothing. A power loss may lose the name given
    //     since the folder's last flush, never leave a part of the file under it.
    //  2. A hidden temporary (".zarpel-<16 hex digits>.partial"), written and flushed, then
    //     renamed to `name` without replacing anything. This is atomic as to `name`. A crash or
    //     a power loss can leave the temporary, whole or not, which isLeftoverTemporary
    //     recognises; never a part of the file under `name`. A temporary that another party
    //     removed before it was named (a run that took it for a leftover) is written again
    //     under a new name, a few times at most.
    //  3. As 2, where the file system cannot rename without replacing: the temporary is linked
    //     under `name`, then its own name removed. Each step is atomic. A crash between them
    //     leaves the whole file under both names, the temporary a leftover; a power loss
    //     likewise, or the temporary alone. The identity answered is that of `name` just after
    //     the link: some volumes give each name of a file a number of its own.
    //  4. Where the folder can neither rename without replacing nor link, or is append-only
    //     (nothing could rename or remove a temporary there): the file is created empty under
    //     `name` and written there. This is not atomic: a crash while it is written, or a power
    //     loss before the file's flush, can leave under `name` a file that holds a proper
    //     prefix of bytes, empty included (a power loss that keeps the name but not the data
    //     leaves it empty). completeFile finishes such a file.
    //
    // On failure the call removes what it made under `name` while that is still its own file.
    // Where that removal is itself refused (an append-only folder) or fails, the file stays,
    // holding a proper prefix of bytes (a failed write) or all of them (a failed flush of the
    // folder), and the call still fails with the first failure.
    virtual FileIdentity publishFile(std::string_view name, const Bytes& bytes) = 0;

    // Whether `name` is, as far as the system can tell, a file of this program's own that no one
    // else holds: an ordinary file (no link followed) with one name, owned by the user the
    // program runs as and writable by that user, neither append-only nor immutable. A file of
    // another user, one with a second name elsewhere, a read-only one, any other item, and an
    // entry that cannot be looked at are not. Never throws.
    virtual bool isOwnFile(std::string_view name) = 0;

    // Finishes an interrupted publication of bytes under its final name: when `name` is one's
    // own file (isOwnFile) whose bytes are a proper prefix of bytes (empty included), writes the
    // rest at its end, flushes the file and answers its identity. Anything else (another item,
    // a link, a file that is not one's own, a file whose bytes are not such a prefix, whole ones
    // included) is left untouched, and the answer is none. This is not atomic: a crash or a power
    // loss while it writes leaves a longer proper prefix, which a later call finishes in turn. Two
    // calls at once, or this beside the publication it finishes, write the same bytes at the same
    // places.
    virtual std::optional<FileIdentity> completeFile(std::string_view name, const Bytes& bytes) = 0;

    // Removes the entry `name` only if it is the file `identity`, as publishFile of this same
    // folder answered it. The entry is first moved aside to a private hidden name without
    // replacing anything, and removed only if what moved is that file; anything else is moved
    // back, replacing nothing, and the call fails (FileError::Reason::replaced): the other
    // party's item stays where it was. Moving aside is atomic where the file system renames
    // without replacing. Where it cannot (a link aside would be a new name, which some volumes
    // number apart), the entry is removed by name once its identity is checked: this is not an
    // atomic operation, and an item put under `name` between the check and the removal is
    // removed. A crash after the move aside leaves the file under the private name, a leftover
    // that isLeftoverTemporary recognises; a power loss before the folder's flush may bring the
    // file back under `name`, whole.
    virtual void removeFile(std::string_view name, const FileIdentity& identity) = 0;

    // Whether the name is exactly one that an interrupted publication or removal of this layer
    // leaves behind (a hidden temporary). Asks nothing of the file system.
    virtual bool isLeftoverTemporary(std::string_view name) const = 0;
    // Removes such a leftover when it is an ordinary file (not a link, not a folder); anything
    // else fails and stays. This is not an atomic operation: the check and the removal are two
    // steps, and an item put under the name between them is removed. The removal is not flushed:
    // a power loss may bring the leftover back, to be removed again.
    virtual void removeLeftoverTemporary(std::string_view name) = 0;
};

} // namespace zarpel::platform
