// The load tool's processes: free ports, starting and stopping a program, and its memory.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace relayload {

// A UDP port (for a relay) or a TCP port (for Redis) free on 127.0.0.1 at the moment of asking; 0 if none.
uint16_t FreePort();
uint16_t FreeTcpPort();
// Starts argv[0] with the arguments, its standard output discarded when quiet; -1 when it cannot start.
pid_t Spawn(std::vector<std::string> argv, bool quiet = false);
// SIGTERM and wait.
void Stop(pid_t pid);
// A memory figure of a process in MB ("VmHWM:" the peak, "VmRSS:" the current), from /proc; 0 when
// unreadable.
double MemoryMb(pid_t pid, const std::string& field = "VmHWM:");
// The CPU time (user and system) the process has used so far, in seconds; 0 when unreadable.
double CpuSeconds(pid_t pid);
// Waits until something accepts TCP connections on 127.0.0.1:port; false after the timeout.
bool WaitForTcp(uint16_t port, double seconds);

}  // namespace relayload
