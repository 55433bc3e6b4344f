// One toolkit for the whole soak program, with the web view support, as the program itself has.

#include <curl/curl.h>
#include <gtest/gtest.h>

#include "player/web_view.h"
#include "ui/toolkit.h"

namespace {

class ProgramEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        varnel::ui::InitToolkit();
        varnel::InitWebViewModule();
    }
    void TearDown() override {
        varnel::ui::ShutdownToolkit();
        curl_global_cleanup();
    }
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new ProgramEnvironment);

}  // namespace
