// The toolkit and the web view module for the whole test program, brought up as at the
// program's start.

#include "player/web_view.h"
#include "tests/support/toolkit_environment.h"

namespace {

[[maybe_unused]] ::testing::Environment* const kToolkit = ::testing::AddGlobalTestEnvironment(
    new varnel::test::ToolkitEnvironment(varnel::InitWebViewModule));

}  // namespace
