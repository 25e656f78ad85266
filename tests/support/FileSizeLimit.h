// Lowers the file-size limit of the process for the life of the object, so
// writes beyond it fail as on a full disk.
#pragma once

#include <sys/resource.h>

class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit m_previous;
    void (*m_previousHandler)(int);
};
