// One toolkit for the whole test program, as the program itself has.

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

const auto* const environment = ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

}  // namespace
