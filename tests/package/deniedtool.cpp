// Stands in for a system tool that needs administrator rights, run without
// them: the package test puts it first on the PATH as fltmc.exe, to see
// install.cmd refuse.
#include <cstdio>

int main() {
    std::puts("Access is denied.");
    return 5;  // ERROR_ACCESS_DENIED
}
