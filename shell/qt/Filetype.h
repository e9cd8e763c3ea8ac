// Makes the desktop know .kxm documents and open them with this program.
#pragma once

#include <QString>

// Writes the desktop entry, the MIME type and the icon into the user's data folder
// ($XDG_DATA_HOME, else ~/.local/share) when the desktop entry is missing. programPath is the
// command the entry runs. Failures are ignored. True when the files were written.
bool RegisterFileType(const QString& programPath);
