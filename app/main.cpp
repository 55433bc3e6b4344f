#include "app/program.h"

// No arguments are read: the program's settings are compiled in.
int main() {
    return varnel::RunProgram();
}
