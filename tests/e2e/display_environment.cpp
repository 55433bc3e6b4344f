// Holds one connection to the X server for the whole test program. An X server started without
// -noreset (xvfb-run's default) resets whenever its last client leaves, and a program started in
// that moment cannot connect; between two tests the display would otherwise have no client.

#include <gtest/gtest.h>

#include <cstdlib>

// Last: Xlib defines macros (None, Status, ...) that clash with names in other headers.
#include <X11/Xlib.h>

namespace {

class DisplayEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        const char* name = std::getenv("DISPLAY");
        if (name != nullptr && *name != '\0') {
            display_ = XOpenDisplay(nullptr);
        }
    }
    void TearDown() override {
        if (display_ != nullptr) {
            XCloseDisplay(display_);
            display_ = nullptr;
        }
    }

  private:
    Display* display_ = nullptr;
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new DisplayEnvironment);

}  // namespace
