// Process start-up of the program (and of the window tests).
#pragma once

class QApplication;

// Before the application object: floating-point mode, signals, the interpreter's tables.
void InitProcess();
// After the application object: numbers in the C locale, style, fonts, resources.
void InitApplication(QApplication& app);
// At the end: the interpreter's tables.
void ExitProcess();
