// One toolkit for the whole test program, as the program has.

#include <gtest/gtest.h>

#include "ui/toolkit.h"

namespace {

class ToolkitEnvironment : public testing::Environment {
  public:
    void SetUp() override { varnel::ui::InitToolkit(); }
    void TearDown() override { varnel::ui::ShutdownToolkit(); }
};

const auto* const kEnvironment = testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

}  // namespace
