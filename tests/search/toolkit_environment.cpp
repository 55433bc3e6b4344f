// The toolkit runs for the whole test program and is shut down before it exits.

#include <gtest/gtest.h>

#include "ui/toolkit.h"

namespace {

class ToolkitEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { varnel::ui::InitToolkit(); }
    void TearDown() override { varnel::ui::ShutdownToolkit(); }
};

[[maybe_unused]] ::testing::Environment* const toolkit =
    ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

}  // namespace
