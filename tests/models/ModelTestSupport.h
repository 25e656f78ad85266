// Shared helpers of the model tests: files written into a temporary folder and
// named the way the engine names them.
#pragma once

#include <filesystem>
#include <string>

#include "ModelBytes.h"
#include "Q_String.h"
#include "TempDir.h"

// "C:\tmp\...\name": the drive maps to the root.
inline Q_String EnginePath(const std::filesystem::path& path)
{
    std::string text = "C:" + path.string();
    for (char& c : text)
        if (c == '/')
            c = '\\';
    return Q_String(text.c_str());
}

// Writes the bytes as a file of the folder and gives its engine path.
inline Q_String WriteFixture(const TempDir& dir, const std::string& name, const models::Bytes& bytes)
{
    models::WriteFile(dir / name, bytes);
    return EnginePath(dir / name);
}
