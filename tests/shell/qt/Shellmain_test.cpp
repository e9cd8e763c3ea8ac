// The test program's entry: the window tests need the application object of the program.
#include "tests/shell/qt/ProgramMain.h"

int main(int argc, char** argv) { return RunProgramTests(argc, argv); }
