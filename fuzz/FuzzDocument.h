// The editor's document for the harnesses that drive it as a designer's
// files reach it: the demo data folder written into the scratch folder and
// made the start folder, the profile kept there too, the rasterizer started
// headless, message boxes answered without being shown, and a 3D view that
// only says it runs.
#pragma once

#include "WedDoc.h"

#include <string>

// Writes the demo data folder into the scratch folder (once) and starts the
// rasterizer; false when either fails.
bool FuzzStartDemoFolder();
// The process's document on the demo folder, made on first use with the
// catalogues loaded, as the 3D view leaves it; null when it cannot be made.
CWedDoc* FuzzDocument();
// Gives a document the fake view and the quiet messages (for documents a
// harness makes itself); null takes them away again.
void FuzzAttach(CWedDoc* doc);
// The scratch folder's file at `relative` as an engine path.
Q_String FuzzDemoPath(const std::string& relative);
