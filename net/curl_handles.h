#pragma once

// libcurl for the transfers: its functions, owning handles for its objects, and its
// process-wide set-up.
//
// The program does not link libcurl: it is loaded with the first request. Linked, libcurl and
// the libraries it brings (TLS, SSH, LDAP, Kerberos, ...) were mapped, relocated and set up at
// every start, a search or not.

#include <curl/curl.h>

#include <memory>

namespace varnel::curl {

// libcurl's SONAME, the same since libcurl 7.16 (also in 8.x). The transfers need more than the
// name promises: options of libcurl 7.85.0 (CURLOPT_PROTOCOLS_STR, CURLOPT_REDIR_PROTOCOLS_STR),
// 7.80.0 (the pre-request callback) and 7.77.0 (CURLOPT_CAINFO_BLOB). An older libcurl is not
// used (see Library()); the build sets the oldest version taken (VARNEL_LIBCURL_MINIMUM).
inline constexpr char kLibraryName[] = "libcurl.so.4";

// The libcurl functions the transfers call, with libcurl's own types.
struct Functions {
    decltype(&::curl_global_init) globalInit;
    decltype(&::curl_global_cleanup) globalCleanup;
    decltype(&::curl_version_info) versionInfo;
    decltype(&::curl_easy_init) easyInit;
    decltype(&::curl_easy_cleanup) easyCleanup;
    decltype(&::curl_easy_setopt) easySetopt;
    decltype(&::curl_easy_getinfo) easyGetinfo;
    decltype(&::curl_multi_init) multiInit;
    decltype(&::curl_multi_cleanup) multiCleanup;
    decltype(&::curl_multi_setopt) multiSetopt;
    decltype(&::curl_multi_add_handle) multiAddHandle;
    decltype(&::curl_multi_remove_handle) multiRemoveHandle;
    decltype(&::curl_multi_socket_action) multiSocketAction;
    decltype(&::curl_multi_info_read) multiInfoRead;
    decltype(&::curl_share_init) shareInit;
    decltype(&::curl_share_cleanup) shareCleanup;
    decltype(&::curl_share_setopt) shareSetopt;
    decltype(&::curl_slist_append) slistAppend;
    decltype(&::curl_slist_free_all) slistFreeAll;
};

// libcurl, loaded and globally initialised on the first call (a request's), and cleaned up
// when the process ends; null when it cannot be loaded or is older than the transfers need,
// which fails the request as one libcurl could not be set up for.
const Functions* Library();
// Whether Library() is null because the libcurl found is older than the transfers need.
bool LibraryTooOld();

struct EasyDeleter {
    void operator()(CURL* easy) const { Library()->easyCleanup(easy); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const { Library()->multiCleanup(multi); }
};
struct ShareDeleter {
    void operator()(CURLSH* share) const { Library()->shareCleanup(share); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { Library()->slistFreeAll(list); }
};

// A handle exists only once Library() has loaded libcurl.
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using Multi = std::unique_ptr<CURLM, MultiDeleter>;
using Share = std::unique_ptr<CURLSH, ShareDeleter>;
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

}  // namespace varnel::curl
