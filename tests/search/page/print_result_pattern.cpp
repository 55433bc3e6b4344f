// Prints the program's result pattern, exactly: for the demo site's tests, which check that the
// site's pages are cut apart by the pattern the program really runs, and for the fuzz seeds and
// dictionary (tools/make-fuzz-corpus.py).

#include <cstdio>
#include <string>

#include "search/page/result_page.h"

int main() {
    const std::string& pattern = varnel::ResultPattern();
    return std::fwrite(pattern.data(), 1, pattern.size(), stdout) == pattern.size() ? 0 : 1;
}
