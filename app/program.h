#pragma once

#include <string>
#include <vector>

namespace varnel {

// The exit code of a command line the program does not understand.
inline constexpr int kUsageError = 2;

// The program, given the arguments after its name (app/command_line.h): --help and --version
// print and return 0; a command line it does not understand is named on standard error and
// returns kUsageError. Otherwise it takes its addresses (app/site_addresses.h), starts the demo
// site when they are its address (app/demo_site.h), creates the program-wide objects, starts the
// toolkit and the web view support, builds the main window and runs its message loop, and
// returns 0 once it has ended, the demo site ended with it.
int RunProgram(const std::vector<std::string>& arguments);

// Destroys the program-wide objects in the order they were declared (not reversed), the player
// and its web view among them, then shuts the toolkit down; the web view module's own state (its
// child identifier counter) stays until the process ends. Safe to call more than once.
void ReleaseProgramObjects();

}  // namespace varnel
