#pragma once

namespace varnel {

// The program: creates the program-wide objects, starts the toolkit and the web view support,
// builds the main window and runs its message loop. Returns the exit code, always 0.
int RunProgram();

// Destroys the program-wide objects in the order they were declared (not reversed), the player
// and its web view among them, then shuts the toolkit down; the web view module's own state (its
// child identifier counter) stays until the process ends. Safe to call more than once.
void ReleaseProgramObjects();

}  // namespace varnel
