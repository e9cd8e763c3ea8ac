// The structure panel's pictures: the closed and the open bin of the drop corner and the start
// picture beside an empty program. They are SVG drawings in the program's Qt resources, read
// through QImage.
#pragma once

#include <QImage>

namespace visual {

// Reads the picture name ("ClosedBin", "OpenBin", "StartHere") at its natural size in DIPs,
// rendered for pixelRatio device pixels per DIP. False, with bitmap untouched, when the resource
// is missing, empty or cannot be decoded; the panel then draws without it.
bool LoadPngResource(const char* name, QImage& bitmap, double pixelRatio = 1.0);

}  // namespace visual
