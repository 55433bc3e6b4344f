/*
 * Opens libcurl at run time, fills a table with the addresses of its functions, initialises it and
 * hands the table out. Library() and LibraryTooOld() read the same static object, so whichever is
 * called first does the loading and later calls find its result. A failed load is remembered too:
 * it is not tried again in this process.
 */
#include "net/curl_handles.h"

#include <dlfcn.h>

#include <cstdio>

namespace varnel::curl {
namespace {

// The pointer type is taken from the field, and nothing compares it with the symbol found, so each
// name in FindAll must stand beside its own field.
template <typename Function>
bool Find(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

bool FindAll(void* library, Functions& f) {
    // The chain stops at the first missing name and leaves the later fields null; the constructor
    // then returns before initialised_ is set, so Get() does not give out a half-filled table.
    return Find(library, "curl_global_init", f.globalInit) &&
           Find(library, "curl_global_cleanup", f.globalCleanup) &&
           Find(library, "curl_version_info", f.versionInfo) &&
           Find(library, "curl_easy_init", f.easyInit) &&
           Find(library, "curl_easy_cleanup", f.easyCleanup) &&
           Find(library, "curl_easy_setopt", f.easySetopt) &&
           Find(library, "curl_easy_getinfo", f.easyGetinfo) &&
           Find(library, "curl_multi_init", f.multiInit) &&
           Find(library, "curl_multi_cleanup", f.multiCleanup) &&
           Find(library, "curl_multi_setopt", f.multiSetopt) &&
           Find(library, "curl_multi_add_handle", f.multiAddHandle) &&
           Find(library, "curl_multi_remove_handle", f.multiRemoveHandle) &&
           Find(library, "curl_multi_socket_action", f.multiSocketAction) &&
           Find(library, "curl_multi_info_read", f.multiInfoRead) &&
           Find(library, "curl_share_init", f.shareInit) &&
           Find(library, "curl_share_cleanup", f.shareCleanup) &&
           Find(library, "curl_share_setopt", f.shareSetopt) &&
           Find(library, "curl_slist_append", f.slistAppend) &&
           Find(library, "curl_slist_free_all", f.slistFreeAll);
}

// The loaded library. It stays loaded until the process ends: its global state, and that of
// the TLS library under it, lives as long as the program's handles may.
class Loaded {
  public:
    Loaded() {
        // RTLD_NOW resolves libcurl's undefined functions here, so a broken installation fails at
        // loading and not in the middle of a transfer.
        void* library = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            std::fprintf(stderr, "libcurl could not be loaded: %s\n", dlerror());
            return;
        }
        if (!FindAll(library, functions_)) {
            std::fprintf(stderr, "libcurl lacks a function the transfers call\n");
            return;
        }
        if (functions_.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            return;
        }
        const curl_version_info_data* version = functions_.versionInfo(CURLVERSION_NOW);
        // version_num holds one byte each for major, minor and patch, so plain integer order is
        // version order: 7.85.0 is 0x075500.
        if (version->version_num < kLeastVersion) {
            std::fprintf(stderr, "libcurl %s is older than %s, which the page requests need\n",
                         version->version, VARNEL_LIBCURL_MINIMUM);
            // Balances globalInit here, because the destructor cleans up only when initialised_ is
            // true.
            functions_.globalCleanup();
            tooOld_ = true;
            return;
        }
        initialised_ = true;
    }
    ~Loaded() {
        if (initialised_) {
            functions_.globalCleanup();
        }
    }
    Loaded(const Loaded&) = delete;
    Loaded& operator=(const Loaded&) = delete;

    const Functions* Get() const { return initialised_ ? &functions_ : nullptr; }
    bool TooOld() const { return tooOld_; }

  private:
    static constexpr unsigned kLeastVersion = VARNEL_LIBCURL_MINIMUM_NUMBER;

    Functions functions_{};
    bool initialised_ = false;
    bool tooOld_ = false;
};

const Loaded& TheLibrary() {
    static const Loaded loaded;
    return loaded;
}

}  // namespace

const Functions* Library() {
    return TheLibrary().Get();
}

bool LibraryTooOld() {
    return TheLibrary().TooOld();
}

}  // namespace varnel::curl
