// The lock on a host directory.
//
// While nvhost runs it holds an exclusive lock on the file NVHOST.LCK in its
// host directory. A second host on the same directory, or a tool that would
// change what the host has loaded (its data files, its modules), takes the
// same lock first and refuses with a clear message when it is held. The lock
// is an advisory flock(2): it goes away with the process, so a crashed host
// never leaves a stale lock behind.
#ifndef NV_RUNTIME_DIRLOCK_H_
#define NV_RUNTIME_DIRLOCK_H_

#include <string>

namespace nvrt {

// The name of the lock file inside a host directory.
inline constexpr const char* kLockFileName = "NVHOST.LCK";

// Takes the lock on dir without waiting. Returns an open file descriptor
// that holds it, or -1 with a reason in *error ("host directory X is in use
// by process N" when another process holds it). The holder's process id is
// written into the lock file for that message.
int lock_host_dir(const std::string& dir, std::string* error);

// Releases a lock that lock_host_dir returned (closes the descriptor).
void unlock_host_dir(int fd);

}  // namespace nvrt

#endif  // NV_RUNTIME_DIRLOCK_H_
