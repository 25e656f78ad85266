/*
 * Hooks the platform's message boxes so that each call is stored in one file-wide list and
 * answered with IDOK at once.
 */
#include "MessageBoxRecorder.h"

namespace {
std::vector<RecordedMessageBox> g_boxes;

int Record(const char* text, const char* caption, uint32_t flags)
{
    g_boxes.push_back({text, caption, flags});
    return IDOK;
}
} // namespace

MessageBoxRecorder::MessageBoxRecorder() : m_previous(Win32_SetMessageBoxHook(Record))
{
    // Recorders share the list, so a nested one empties it for the outer one too.
    g_boxes.clear();
}

MessageBoxRecorder::~MessageBoxRecorder()
{
    Win32_SetMessageBoxHook(m_previous);
    g_boxes.clear();
}

const std::vector<RecordedMessageBox>& MessageBoxRecorder::Boxes() const { return g_boxes; }

void MessageBoxRecorder::Clear() { g_boxes.clear(); }
