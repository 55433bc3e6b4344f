#pragma once

// What the kernel says of this process, for tests and benchmarks that check for leaks.

#include <cstddef>
#include <string>

namespace varnel::test {

// How many file descriptors the process has open.
int OpenDescriptorCount();
// The same without the eventfds: those are how Qt wakes each thread it runs, and the threads of
// its painting pool come and go as the windows paint. libcurl opens none (its wake-up pair is a
// socket pair), so what a page request could leave open is all counted.
int OpenDescriptorCountWithoutEventFds();

// A memory field of /proc/self/status ("VmRSS", "VmHWM") in bytes; 0 when it is not there.
std::size_t StatusBytes(const std::string& field);

}  // namespace varnel::test
