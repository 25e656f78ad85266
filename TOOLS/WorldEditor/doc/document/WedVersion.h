// The program's version as the About box shows it.  The product version is
// compiled in ("1, 0, 0, <build>", the form the version resource had); the box
// shows its build part.
#pragma once

#include <string>

// The build part of a product version: what follows its last comma, without
// the blank after the comma; the whole text when it has no comma.
std::string Wed_BuildTextOf(const std::string& productVersion);
