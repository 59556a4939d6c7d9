#include "platform/file_error.h"

#include "platform/location.h"

#include <string>
#include <string_view>

namespace zarpel::platform {
namespace {

std::string quoted(std::string_view name)
{
    return "\u201c" + std::string(name) + "\u201d";
}

std::string readMessage(const std::string& item, FileError::Reason reason)
{
    const std::string start = "The file " + item + " couldn\u2019t be opened";
    switch (reason) {
    case FileError::Reason::missing:
        return start + " because there is no such file.";
    case FileError::Reason::noPermission:
        return start + " because you don\u2019t have permission to view it.";
    case FileError::Reason::isFolder:
        return start + " because it is a folder.";
    case FileError::Reason::symbolicLink:
        return start + " because it is a symbolic link.";
    case FileError::Reason::tooLarge:
        return start + " because it is too large.";
    case FileError::Reason::notOrdinaryFile:
        return start + " because it isn\u2019t an ordinary file.";
    case FileError::Reason::tooManyOpenFiles:
        return start + " because too many files are open. Close some programs and try again.";
    default:
        return start + ".";
    }
}

std::string listMessage(const std::string& item, FileError::Reason reason)
{
    switch (reason) {
    case FileError::Reason::missing:
        return "The folder " + item + " couldn\u2019t be opened because there is no such folder.";
    case FileError::Reason::notFolder:
        return "The folder " + item + " couldn\u2019t be opened because it isn\u2019t a folder.";
    case FileError::Reason::symbolicLink:
        return "The folder " + item + " couldn\u2019t be opened because it is a symbolic link.";
    case FileError::Reason::noPermission:
        return "The folder " + item +
               " couldn\u2019t be opened because you don\u2019t have permission to see its "
               "contents.";
    default:
        return "The folder " + item + " couldn\u2019t be opened.";
    }
}

std::string spaceOrVolume(FileError::Reason reason)
{
    switch (reason) {
    case FileError::Reason::noSpace:
        return " because there isn\u2019t enough space.";
    case FileError::Reason::tooLarge:
        return " because it is too large.";
    case FileError::Reason::readOnlyVolume:
        return " because the volume is read only.";
    case FileError::Reason::diskError:
        return " because the disk reported an error.";
    default:
        return ".";
    }
}

std::string writeMessage(const std::string& item, const std::string& folder,
                         FileError::Reason reason)
{
    switch (reason) {
    case FileError::Reason::nameTaken:
        return "The file " + item + " couldn\u2019t be saved in the folder " + folder +
               " because a file with the same name already exists.";
    case FileError::Reason::noPermission:
        return "You don\u2019t have permission to save the file " + item + " in the folder " +
               folder + ".";
    case FileError::Reason::missing:
    case FileError::Reason::notFolder:
        return "The file " + item + " couldn\u2019t be saved because the folder " + folder +
               " doesn\u2019t exist.";
    default:
        return "The file " + item + " couldn\u2019t be saved" + spaceOrVolume(reason);
    }
}

std::string createFolderMessage(const std::string& item, const std::string& folder,
                                FileError::Reason reason)
{
    switch (reason) {
    case FileError::Reason::noPermission:
        return "You don\u2019t have permission to create the folder " + item + " in the folder " +
               folder + ".";
    case FileError::Reason::nameTaken:
    case FileError::Reason::notFolder:
        return "The folder " + item + " couldn\u2019t be created because a file is in the way.";
    case FileError::Reason::symbolicLink:
        return "The folder " + item +
               " couldn\u2019t be created because a symbolic link is in the way.";
    default:
        return "The folder " + item + " couldn\u2019t be created" + spaceOrVolume(reason);
    }
}

std::string removeMessage(const std::string& item, FileError::Reason reason)
{
    switch (reason) {
    case FileError::Reason::missing:
        return item + " couldn\u2019t be removed because it no longer exists.";
    case FileError::Reason::replaced:
        return item + " couldn\u2019t be removed because another item has taken its place.";
    case FileError::Reason::noPermission:
        return item +
               " couldn\u2019t be removed because you don\u2019t have permission to access it.";
    default:
        return item + " couldn\u2019t be removed.";
    }
}

std::string describe(FileError::Operation operation, const Location& location,
                     FileError::Reason reason)
{
    const std::string item = quoted(location.lastComponent());
    const std::string folder = quoted(location.parent().lastComponent());
    switch (operation) {
    case FileError::Operation::read:
        return readMessage(item, reason);
    case FileError::Operation::list:
        return listMessage(item, reason);
    case FileError::Operation::write:
        return writeMessage(item, folder, reason);
    case FileError::Operation::createFolder:
        return createFolderMessage(item, folder, reason);
    case FileError::Operation::remove:
        return removeMessage(item, reason);
    }
    return "The file " + item + " couldn\u2019t be used.";
}

} // namespace

FileError::FileError(Operation operation, const Location& item, Reason reason,
                     std::error_code systemCode)
    : std::runtime_error(describe(operation, item, reason))
    , operation_(operation)
    , reason_(reason)
    , code_(systemCode)
{
}

} // namespace zarpel::platform
