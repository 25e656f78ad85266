// The texts the frame builds around the document's name: the window title
// ("<document title> - Varkhold - Zolmark"), the document title before the level
// has a file ("Untitled"), the question before unsaved changes are dropped, and
// the name Save As proposes.
#pragma once

#include <string>

// The application's part of the window title (the document template's title).
constexpr const char* kWedAppTitle = "Varkhold - Zolmark";
// The name of a document that has no file yet.
constexpr const char* kWedUntitled = "Untitled";
// What the document's title puts between its name and the level version while a
// map is loaded: "Untitled (Version: 0.68000)".
constexpr const char* kWedVersionSuffixStart = " (Version: ";
// The file dialogs' filter and the level files' extension.
constexpr const char* kWedFileFilterName = "Zolmark Files (*.vmp)";
constexpr const char* kWedFileExtension = ".vmp";

// The document's title for its path: the file's name, or "Untitled".
std::string Wed_DocumentTitleFor(const std::string& path);
// The frame's title: the document's title, " - ", the application's title.
std::string Wed_FrameTitle(const std::string& documentTitle);
// The unsaved-changes question: "Save changes to <name>?", the name being the
// file's name, or the document's title (without its version) when it has no file.
std::string Wed_SaveChangesPrompt(const std::string& path, const std::string& documentTitle);
// The file name Save As proposes for a document without a file: its title up to
// the first blank or one of "#%;/\", then ".vmp" ("Untitled.vmp").
std::string Wed_DefaultSaveName(const std::string& documentTitle);
// A chosen file name without an extension gets ".vmp".
std::string Wed_WithLevelExtension(const std::string& path);
// The folder Open and Save As open in: the level's own folder, or for a
// level without a file the program's "Levels" folder (the start folder when
// it has none).
std::string Wed_LevelDialogFolder(const std::string& levelPath, const std::string& startFolder);
