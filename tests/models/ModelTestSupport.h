// Shared helpers of the model tests: files written into a temporary folder and
// named the way the engine names them.
#pragma once

#include <filesystem>
#include <string>

#include "EnginePaths.h"
#include "ModelBytes.h"
#include "Q_String.h"
#include "TempDir.h"

// Writes the bytes as a file of the folder and gives its engine path.
inline Q_String WriteFixture(const TempDir& dir, const std::string& name, const models::Bytes& bytes)
{
    models::WriteFile(dir / name, bytes);
    return EnginePath(dir / name);
}
