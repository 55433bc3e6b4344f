#pragma once

// The toolkit brought up as at the program's start, for a whole test or benchmark program:
// libcurl's global state first (before the toolkit's threads), then the toolkit, then any further
// start-up steps; shut down in the reverse order when the object goes.

#include <functional>

namespace varnel::test {

class ToolkitSession {
  public:
    explicit ToolkitSession(const std::function<void()>& startUp = {});
    ~ToolkitSession();
    ToolkitSession(const ToolkitSession&) = delete;
    ToolkitSession& operator=(const ToolkitSession&) = delete;
};

}  // namespace varnel::test
