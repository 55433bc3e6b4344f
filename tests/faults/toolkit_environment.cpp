// The toolkit runs for the whole test program, on Qt's offscreen platform, and is shut down
// before the program exits.

#include <curl/curl.h>
#include <gtest/gtest.h>

#include "ui/toolkit.h"

namespace {

class ToolkitEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        varnel::ui::InitToolkit();
    }
    void TearDown() override {
        varnel::ui::ShutdownToolkit();
        curl_global_cleanup();
    }
};

[[maybe_unused]] ::testing::Environment* const toolkit =
    ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

}  // namespace
