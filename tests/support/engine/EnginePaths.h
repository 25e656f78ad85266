// Test files named the way the engine names them, and engine texts in the
// test's own strings.
#pragma once

#include <filesystem>
#include <string>

#include "Q_String.h"

// The engine's form of a POSIX path: "C:" and backslashes (the drive maps to the root).
Q_String EnginePath(const std::filesystem::path& path);

// The text's UTF-16 units; empty for a text without characters.
std::u16string WideText(const Q_String& text);

// The text in ASCII, '?' for every unit beyond it.
std::string NarrowText(const Q_String& text);
