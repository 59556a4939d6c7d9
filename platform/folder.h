#pragma once

#include "platform/bytes.h"
#include "platform/location.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

namespace platform {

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
class Folder {
public:
    virtual ~Folder() = default;

    // Where the folder was when it was opened; used to name items in error texts.
    virtual const Location& location() const = 0;

    // Takes the folder's advisory lock, shared by every program that takes it the same way
    // (flock), and holds it until this object is gone. When another holds it, waits a bounded
    // time (the layer's choice) and answers false if it is still taken then. Where the file
    // system has no such locks it answers true: nothing can be serialised there.
    virtual bool lockExclusively() = 0;

    // Calls visit with the name of each entry directly inside, hidden ones included, in no
    // particular order, as the listing is read: no list of names is held. A failure of the
    // listing is thrown after the names already visited; what visit throws ends the listing
    // and goes on to the caller.
    virtual void listEntries(const std::function<void(std::string_view name)>& visit) = 0;
    // Whether an item of any kind has the name, a symbolic link included (dangling or not).
    // Never throws.
    virtual bool entryExists(std::string_view name) = 0;

    // Opens the folder `name`.
    virtual std::unique_ptr<Folder> openFolder(std::string_view name) = 0;
    // Creates the folder `name` and flushes this folder's entries to stable storage, then opens
    // it. A folder already there is accepted and opened.
    virtual std::unique_ptr<Folder> createFolder(std::string_view name) = 0;

    // Reads the ordinary file `name` into sink. Anything else (a folder, a FIFO, a device) fails
    // at once, without blocking. A file of more than `limit` bytes fails as too large before it
    // is read, and so does one that grows past `limit` while it is read. Returns the identity of
    // the file read.
    virtual FileIdentity readFile(std::string_view name, ByteSink& sink, std::size_t limit) = 0;

    // Publishes a new file `name` that holds exactly bytes. The bytes are written and flushed to
    // stable storage before the file gets its name, so that no moment (a crash included) shows
    // an incomplete file under it; the name is then given without replacing anything: when any
    // item has the name, this fails and changes nothing. The folder's entries are flushed last.
    // On failure nothing of the call remains under `name`. Returns the new file's identity.
    virtual FileIdentity publishFile(std::string_view name, const Bytes& bytes) = 0;

    // Removes the entry `name` only if it is the file `identity`, as publishFile of this same
    // folder answered it: the entry is first moved aside to a private name without replacing
    // anything, and removed only if what moved is that file; anything else is moved back. When
    // another item has taken the name, this fails and that item stays where it was.
    virtual void removeFile(std::string_view name, const FileIdentity& identity) = 0;

    // Whether the name is exactly one that an interrupted publication of this layer leaves
    // behind (a hidden temporary). Asks nothing of the file system.
    virtual bool isLeftoverTemporary(std::string_view name) const = 0;
    // Removes such a leftover when it is an ordinary file (not a link, not a folder); anything
    // else fails and stays.
    virtual void removeLeftoverTemporary(std::string_view name) = 0;
};

} // namespace platform
