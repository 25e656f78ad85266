// Material files for the tests: written with the ".mat" writer into a
// temporary folder and named in the engine's path form.
#pragma once

#include "EnginePaths.h"
#include "MatWriter.h"
#include "Q_String.h"
#include "TempDir.h"

#include <filesystem>
#include <string>
#include <vector>

// A temporary folder of material files.
class MaterialFolder {
  public:
    std::filesystem::path Root() const { return std::filesystem::canonical(m_temp.Path()); }
    Q_String Folder() const { return EnginePath(Root()); }

    // Writes `relative` (POSIX separators) and returns its engine path.
    Q_String Write(const std::string& relative, const mat::Material& material, uint32_t version) const
    {
        mat::WriteFile(material, version, Root() / relative);
        return EnginePath(Root() / relative);
    }
    Q_String WriteBytes(const std::string& relative, const std::vector<uint8_t>& bytes) const
    {
        mat::WriteBytes(bytes, Root() / relative);
        return EnginePath(Root() / relative);
    }

  private:
    TempDir m_temp;
};
