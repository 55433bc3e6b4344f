#pragma once

// What the kernel says of this process, for tests and benchmarks that check for leaks.

#include <cstddef>
#include <string>

namespace varnel::test {

// How many file descriptors the process has open.
int OpenDescriptorCount();

// A memory field of /proc/self/status ("VmRSS", "VmHWM") in bytes; 0 when it is not there.
std::size_t StatusBytes(const std::string& field);

}  // namespace varnel::test
