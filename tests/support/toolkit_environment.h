#pragma once

// A toolkit session for the whole test program, as the program itself has one. A test program
// gets it by linking varnel_test_toolkit_environment (the toolkit alone) or
// varnel_test_web_view_environment (with the web view module, as the program starts).

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <utility>

#include "tests/support/toolkit_session.h"

namespace varnel::test {

class ToolkitEnvironment : public ::testing::Environment {
  public:
    explicit ToolkitEnvironment(std::function<void()> startUp = {})
        : startUp_(std::move(startUp)) {}

    void SetUp() override { session_.emplace(startUp_); }
    void TearDown() override { session_.reset(); }

  private:
    std::function<void()> startUp_;
    std::optional<ToolkitSession> session_;
};

}  // namespace varnel::test
