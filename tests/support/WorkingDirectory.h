// Makes a folder the working directory for the life of the object, and goes
// back to the previous one afterwards.
#pragma once

#include <filesystem>

class WorkingDirectory {
  public:
    explicit WorkingDirectory(const std::filesystem::path& folder);
    ~WorkingDirectory();
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

  private:
    std::filesystem::path m_previous;
};
