// A ZPK archive mounted for the life of the object.
#pragma once

#include <filesystem>

#include "Q_File.h"

class MountedArchive {
  public:
    MountedArchive(const std::filesystem::path& path, int flatNames);
    ~MountedArchive();
    MountedArchive(const MountedArchive&) = delete;
    MountedArchive& operator=(const MountedArchive&) = delete;

    // Null when the archive did not mount.
    Q_MountHandle Handle() const { return m_handle; }

  private:
    Q_MountHandle m_handle;
};
