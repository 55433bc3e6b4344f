// The toolkit and the web view module run for the whole test program, brought up as at the
// program's start, and the toolkit is shut down before the program exits.

#include <gtest/gtest.h>

#include "player/web_view.h"
#include "ui/toolkit.h"

namespace {

class ToolkitEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        varnel::ui::InitToolkit();
        varnel::InitWebViewModule();
    }
    void TearDown() override { varnel::ui::ShutdownToolkit(); }
};

[[maybe_unused]] ::testing::Environment* const toolkit =
    ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

}  // namespace
