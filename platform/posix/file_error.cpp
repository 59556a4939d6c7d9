#include "platform/file_error.h"

#include "platform/location.h"

#include <cerrno>

namespace platform {
namespace {

std::string quoted(std::string_view name)
{
    return "\u201c" + std::string(name) + "\u201d";
}

std::string readMessage(const std::string& item, int error)
{
    const std::string start = "The file " + item + " couldn\u2019t be opened";
    switch (error) {
    case ENOENT:
        return start + " because there is no such file.";
    case EACCES:
    case EPERM:
        return start + " because you don\u2019t have permission to view it.";
    case EISDIR:
        return start + " because it is a folder.";
    case ELOOP:
        return start + " because it is a symbolic link.";
    case EFBIG:
        return start + " because it is too large.";
    case EINVAL:
    case ENXIO:
    case ENODEV:
        return start + " because it isn\u2019t an ordinary file.";
    case EMFILE:
    case ENFILE:
    case ENOMEM:
        return start + " because too many files are open. Close some programs and try again.";
    default:
        return start + ".";
    }
}

std::string listMessage(const std::string& item, int error)
{
    switch (error) {
    case ENOENT:
        return "The folder " + item + " couldn\u2019t be opened because there is no such folder.";
    case ENOTDIR:
        return "The folder " + item + " couldn\u2019t be opened because it isn\u2019t a folder.";
    case ELOOP:
        return "The folder " + item + " couldn\u2019t be opened because it is a symbolic link.";
    case EACCES:
    case EPERM:
        return "The folder " + item +
               " couldn\u2019t be opened because you don\u2019t have permission to see its "
               "contents.";
    default:
        return "The folder " + item + " couldn\u2019t be opened.";
    }
}

std::string spaceOrVolume(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return " because there isn\u2019t enough space.";
    case EFBIG:
        return " because it is too large.";
    case EROFS:
        return " because the volume is read only.";
    case EIO:
        return " because the disk reported an error.";
    default:
        return ".";
    }
}

std::string writeMessage(const std::string& item, const std::string& folder, int error)
{
    switch (error) {
    case EEXIST:
        return "The file " + item + " couldn\u2019t be saved in the folder " + folder +
               " because a file with the same name already exists.";
    case EACCES:
    case EPERM:
        return "You don\u2019t have permission to save the file " + item + " in the folder " +
               folder + ".";
    case ENOENT:
    case ENOTDIR:
        return "The file " + item + " couldn\u2019t be saved because the folder " + folder +
               " doesn\u2019t exist.";
    default:
        return "The file " + item + " couldn\u2019t be saved" + spaceOrVolume(error);
    }
}

std::string createFolderMessage(const std::string& item, const std::string& folder, int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return "You don\u2019t have permission to create the folder " + item + " in the folder " +
               folder + ".";
    case EEXIST:
    case ENOTDIR:
        return "The folder " + item + " couldn\u2019t be created because a file is in the way.";
    case ELOOP:
        return "The folder " + item +
               " couldn\u2019t be created because a symbolic link is in the way.";
    default:
        return "The folder " + item + " couldn\u2019t be created" + spaceOrVolume(error);
    }
}

std::string removeMessage(const std::string& item, int error)
{
    switch (error) {
    case ENOENT:
        return item + " couldn\u2019t be removed because it no longer exists.";
    case ESTALE:
        return item + " couldn\u2019t be removed because another item has taken its place.";
    case EACCES:
    case EPERM:
        return item +
               " couldn\u2019t be removed because you don\u2019t have permission to access it.";
    default:
        return item + " couldn\u2019t be removed.";
    }
}

std::string describe(FileError::Operation operation, const Location& location, int error)
{
    const std::string item = quoted(location.lastComponent());
    const std::string folder = quoted(location.parent().lastComponent());
    switch (operation) {
    case FileError::Operation::read:
        return readMessage(item, error);
    case FileError::Operation::list:
        return listMessage(item, error);
    case FileError::Operation::write:
        return writeMessage(item, folder, error);
    case FileError::Operation::createFolder:
        return createFolderMessage(item, folder, error);
    case FileError::Operation::remove:
        return removeMessage(item, error);
    }
    return "The file " + item + " couldn\u2019t be used.";
}

} // namespace

FileError::FileError(Operation operation, const Location& item, std::error_code code)
    : std::runtime_error(describe(operation, item, code.value()))
    , code_(code)
{
}

FileError::FileError(const std::string& message, std::error_code code)
    : std::runtime_error(message)
    , code_(code)
{
}

} // namespace platform
