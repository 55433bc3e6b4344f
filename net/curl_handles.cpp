#include "net/curl_handles.h"

namespace varnel::curl {
namespace {

struct GlobalInit {
    GlobalInit() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    ~GlobalInit() { curl_global_cleanup(); }
    GlobalInit(const GlobalInit&) = delete;
    GlobalInit& operator=(const GlobalInit&) = delete;
};

}  // namespace

void EnsureGlobalInit() {
    static const GlobalInit init;
}

}  // namespace varnel::curl
