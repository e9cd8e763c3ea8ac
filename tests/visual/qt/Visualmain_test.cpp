// The visual editor's window tests' entry: the program's start-up, with each new page getting its
// visual editor.
#include "tests/shell/qt/ProgramMain.h"
#include "visual/qt/Visform.h"

int main(int argc, char** argv) { return RunProgramTests(argc, argv, InstallVisualEditor); }
