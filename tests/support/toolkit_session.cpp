/*
 * Ties libcurl's and the toolkit's global state to one object's lifetime; an empty start-up
 * function is skipped, since calling it would throw.
 */
#include "tests/support/toolkit_session.h"

#include <curl/curl.h>

#include "ui/toolkit.h"

namespace varnel::test {

ToolkitSession::ToolkitSession(const std::function<void()>& startUp) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    ui::InitToolkit();
    if (startUp) {
        startUp();
    }
}

ToolkitSession::~ToolkitSession() {
    ui::ShutdownToolkit();
    curl_global_cleanup();
}

}  // namespace varnel::test
