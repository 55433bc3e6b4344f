#pragma once

namespace varnel {

// The program: creates the program-wide objects, starts the toolkit and the web view support,
// builds the main window and runs its message loop. Returns the exit code, always 0.
int RunProgram();

// Destroys the program-wide objects in the order they were declared (not reversed) and shuts
// the toolkit down between the web view support and the web view module's tables. Safe to call
// more than once.
void ReleaseProgramObjects();

}  // namespace varnel
