/*
 * Reads the test process's own descriptor count and memory figures from /proc/self, for comparison
 * before and after an action.
 */
#include "tests/support/process_status.h"

#include <filesystem>
#include <fstream>

namespace varnel::test {

// The iteration holds a descriptor of its own on the folder, which is counted too; it cancels out
// between two calls.
int OpenDescriptorCount() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

int OpenDescriptorCountWithoutEventFds() {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), error);
        // An entry whose link cannot be read is counted.
        count += error || target.native() != "anon_inode:[eventfd]";
    }
    return count;
}

// `field` comes without its colon. A line "VmRSS: 2048 kB" gives 2048 * 1024 = 2097152, as stoull
// skips the blanks and stops at the unit. A field not found gives 0.
std::size_t StatusBytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) {
            return std::stoull(line.substr(field.size() + 1)) * 1024;
        }
    }
    return 0;
}

}  // namespace varnel::test
