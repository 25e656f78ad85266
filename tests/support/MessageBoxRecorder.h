// Captures the message boxes a test provokes instead of writing them out.
#pragma once

#include <string>
#include <vector>

#include "win32/Win32Platform.h"

struct RecordedMessageBox {
    std::string text;
    std::string caption;
    uint32_t flags;
};

class MessageBoxRecorder {
public:
    MessageBoxRecorder();
    ~MessageBoxRecorder();
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    const std::vector<RecordedMessageBox>& Boxes() const;
    void Clear();

private:
    Win32_MessageBoxHook m_previous;
};
