#pragma once

#include <map>
#include <string>

namespace zarpel::test_support {

// Stands in, within the test program, for the system calls that a signal can interrupt (open,
// openat, read, write, stat, lstat, fstat, fstatat, fsync, flock, mkdirat, linkat, renameat2,
// unlinkat, readdir): each passes through to the system's, except that the n-th of them after
// interruptCallNumber(n) fails once with EINTR without being made, as when a signal arrives
// during it. So a caller that does not make the call again fails where a real signal would
// make it fail.
void interruptCallNumber(int n);
// Stops interrupting; answers the name of the call that was interrupted since, or "" if none
// was (there were fewer calls).
std::string stopInterrupting();

// Counts the calls above by name from now on, and the draws of randomness (getrandom and
// arc4random_buf, never interrupted) as "getrandom".
void startCounting();
// Stops counting; answers how many of each were made since startCounting().
std::map<std::string, int> stopCounting();

} // namespace zarpel::test_support
