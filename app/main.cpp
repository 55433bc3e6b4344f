#include <malloc.h>

#include "app/program.h"

namespace {

// Blocks from this size on are mapped for themselves and go back to the system when freed.
// glibc's own default is the same size, but it raises it at the first free of such a block, and
// from then on keeps every block under the new size in the heap, where a freed block's pages
// stay: the start frees a few large images and font tables, and the program kept their pages
// for the rest of its run.
constexpr int kMappedBlockBytes = 128 * 1024;

}  // namespace

// No arguments are read: the program's settings are compiled in.
int main() {
    mallopt(M_MMAP_THRESHOLD, kMappedBlockBytes);
    return varnel::RunProgram();
}
