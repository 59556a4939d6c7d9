#include "tests/support/interrupted_calls.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace zarpel::test_support {
namespace {

int target = 0;
int counted = 0;
const char* interrupted = nullptr;
bool counting = false;
std::map<std::string, int> calls;

void count(const char* name)
{
    if (counting) {
        counting = false; // the map's own allocations make no counted call, but be sure
        ++calls[name];
        counting = true;
    }
}

// Whether this call is the one to interrupt; sets errno when it is.
bool interrupt(const char* name)
{
    count(name);
    if (target == 0 || interrupted != nullptr || ++counted != target) {
        return false;
    }
    interrupted = name;
    errno = EINTR;
    return true;
}

// The system's own function of that name, the next one after this program's.
template <typename Function> Function next(const char* name)
{
    void* found = ::dlsym(RTLD_NEXT, name);
    Function function = nullptr;
    static_assert(sizeof(function) == sizeof(found));
    std::memcpy(&function, &found, sizeof(function));
    return function;
}

} // namespace

void interruptCallNumber(int n)
{
    target = n;
    counted = 0;
    interrupted = nullptr;
}

std::string stopInterrupting()
{
    target = 0;
    return interrupted != nullptr ? interrupted : "";
}

void startCounting()
{
    calls.clear();
    counting = true;
}

std::map<std::string, int> stopCounting()
{
    counting = false;
    return std::move(calls);
}

} // namespace zarpel::test_support

using zarpel::test_support::count;
using zarpel::test_support::interrupt;
using zarpel::test_support::next;

#define PASS_ON(name, type, ...)                                                                   \
    static const auto system = next<type>(#name);                                                  \
    return interrupt(#name) ? -1 : system(__VA_ARGS__)

extern "C" {

int open(const char* path, int flags, ...)
{
    va_list rest;
    va_start(rest, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(rest, mode_t) : 0;
    va_end(rest);
    PASS_ON(open, int (*)(const char*, int, ...), path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...)
{
    va_list rest;
    va_start(rest, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(rest, mode_t) : 0;
    va_end(rest);
    PASS_ON(openat, int (*)(int, const char*, int, ...), folder, path, flags, mode);
}

ssize_t read(int fd, void* into, size_t size)
{
    PASS_ON(read, ssize_t(*)(int, void*, size_t), fd, into, size);
}

ssize_t write(int fd, const void* from, size_t size)
{
    PASS_ON(write, ssize_t(*)(int, const void*, size_t), fd, from, size);
}

int stat(const char* path, struct stat* status)
{
    PASS_ON(stat, int (*)(const char*, struct stat*), path, status);
}

int lstat(const char* path, struct stat* status)
{
    PASS_ON(lstat, int (*)(const char*, struct stat*), path, status);
}

int fstat(int fd, struct stat* status)
{
    PASS_ON(fstat, int (*)(int, struct stat*), fd, status);
}

int fstatat(int folder, const char* path, struct stat* status, int flags)
{
    PASS_ON(fstatat, int (*)(int, const char*, struct stat*, int), folder, path, status, flags);
}

int fsync(int fd)
{
    PASS_ON(fsync, int (*)(int), fd);
}

int flock(int fd, int operation)
{
    PASS_ON(flock, int (*)(int, int), fd, operation);
}

int mkdirat(int folder, const char* path, mode_t mode)
{
    PASS_ON(mkdirat, int (*)(int, const char*, mode_t), folder, path, mode);
}

int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags)
{
    PASS_ON(linkat, int (*)(int, const char*, int, const char*, int), fromFolder, from, toFolder,
            to, flags);
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags)
{
    PASS_ON(renameat2, int (*)(int, const char*, int, const char*, unsigned), fromFolder, from,
            toFolder, to, flags);
}

int unlinkat(int folder, const char* path, int flags)
{
    PASS_ON(unlinkat, int (*)(int, const char*, int), folder, path, flags);
}

// Counted only: the randomness that expat draws for a parser without a salt of its own (from
// arc4random_buf where the C library has it, else getrandom).
ssize_t getrandom(void* buffer, size_t length, unsigned int flags)
{
    static const auto system = next<ssize_t (*)(void*, size_t, unsigned int)>("getrandom");
    count("getrandom");
    return system(buffer, length, flags);
}

void arc4random_buf(void* buffer, size_t length)
{
    static const auto system = next<void (*)(void*, size_t)>("arc4random_buf");
    count("getrandom");
    system(buffer, length);
}

// fdopendir checks the descriptor with fstat, inside the C library, where a signal can interrupt
// it.
DIR* fdopendir(int fd)
{
    static const auto system = next<DIR* (*)(int)>("fdopendir");
    return interrupt("fdopendir") ? nullptr : system(fd);
}

// An interrupted read of a folder returns no entry and leaves the stream where it was.
dirent* readdir(DIR* stream)
{
    static const auto system = next<dirent* (*)(DIR*)>("readdir");
    return interrupt("readdir") ? nullptr : system(stream);
}

} // extern "C"
