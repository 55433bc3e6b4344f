// The toolkit for the whole test program.

#include "tests/support/toolkit_environment.h"

namespace {

[[maybe_unused]] ::testing::Environment* const kToolkit =
    ::testing::AddGlobalTestEnvironment(new varnel::test::ToolkitEnvironment);

}  // namespace
