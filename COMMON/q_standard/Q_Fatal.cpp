#include "Q_Fatal.h"

#include <atomic>
#include <cstdlib>

#include "Q_List.h"
#include "win32/Win32Platform.h"
#include "win32/Win32Text.h"

namespace {

// -1 while no guarded operation runs; the operation that raises it to 0 owns it.
constinit std::atomic<int32_t> g_guard{-1};

// The registry is constant-initialised, so it is usable before any static
// constructor runs and is torn down after every ordinary static object.  At
// exit its blocks are released without calling the clean-ups.
struct Registry {
    Q_List<Q_FatalCleanup> list;
    bool gone = false;
    constexpr Registry() = default;
    ~Registry()
    {
        list.ClearAll();
        gone = true;
    }
};

constinit Registry g_registry;

class Guard {
  public:
    Guard() : m_owner(g_guard.fetch_add(1) + 1 == 0) {}
    ~Guard() { g_guard.fetch_sub(1); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    bool Owner() const { return m_owner; }

  private:
    bool m_owner;
};

// The registry node holding fn, or null; leaves the cursor on it (or cleared).
Q_ListNode<Q_FatalCleanup>* Q_FindFatalCleanup(Q_FatalCleanupFn fn)
{
    Q_List<Q_FatalCleanup>& list = g_registry.list;
    list.cursor = nullptr;
    for (Q_ListNode<Q_FatalCleanup>* node = list.head; node; node = node->next) {
        if (node->item.fn == fn) {
            list.cursor = node;
            return node;
        }
    }
    return nullptr;
}

void ShowFatalBox(const char* text)
{
    Win32_MessageBox(text, "Orvane Fatal", MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND | MB_OK);
}

void StopOrExit()
{
    if (Q_IsDebuggerPresent()) {
        Win32_DebugBreak();
        return;
    }
    std::exit(1);
}

} // namespace

void Q_AddFatalCleanup(Q_FatalCleanupFn fn, void* arg)
{
    Guard guard;
    if (!guard.Owner() || g_registry.gone)
        return;
    if (!Q_FindFatalCleanup(fn))
        g_registry.list.AddTail(Q_FatalCleanup{fn, arg});
}

void Q_RemoveFatalCleanup(Q_FatalCleanupFn fn)
{
    Guard guard;
    if (!guard.Owner() || g_registry.gone)
        return;
    if (Q_ListNode<Q_FatalCleanup>* node = Q_FindFatalCleanup(fn))
        g_registry.list.Remove(node);
}

void Q_RunFatalCleanups()
{
    Guard guard;
    if (!guard.Owner() || g_registry.gone)
        return;
    Q_FatalCleanup cleanup;
    while (g_registry.list.PopTail(cleanup)) {
        if (cleanup.fn)
            cleanup.fn(cleanup.arg);
    }
}

void Q_FatalMessage(const char16_t* message, const char*, uint32_t)
{
    Guard guard;
    if (!guard.Owner()) {
        if (Q_IsDebuggerPresent())
            Win32_DebugBreak();
        return;
    }
    // Converted into a fixed buffer: this may run because memory ran out.
    char text[Q_FATAL_MESSAGE_MAX + 1];
    uint32_t length = 0;
    for (uint32_t i = 0; message && message[i] && length < Q_FATAL_MESSAGE_MAX; ++i) {
        char16_t unit = message[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && message[i + 1] >= 0xDC00 && message[i + 1] <= 0xDFFF)
            ++i; // a pair is one character: one '?'
        Win32_WideCharToAnsi(unit, &text[length++]);
    }
    text[length] = '\0';
    ShowFatalBox(text);
}

void Q_FatalMessage(const wchar_t* message, const char* file, uint32_t line)
{
    // wchar_t text is UTF-32 here; as UTF-16 units for the conversion above.
    char16_t wide[Q_FATAL_MESSAGE_MAX + 1];
    uint32_t length = 0;
    if (message) {
        for (; message[length] && length < Q_FATAL_MESSAGE_MAX; ++length) {
            uint32_t c = static_cast<uint32_t>(message[length]);
            wide[length] = c <= 0xFFFF ? static_cast<char16_t>(c) : u'?';
        }
    }
    wide[length] = 0;
    Q_FatalMessage(wide, file, line);
}

bool Q_IsDebuggerPresent()
{
    return Win32_IsDebuggerPresent();
}

void Q_Fatal(const char16_t* message, std::source_location where)
{
    Q_RunFatalCleanups();
    Q_FatalMessage(message, where.file_name(), where.line());
    StopOrExit();
}

void Q_Fatal(const wchar_t* message, std::source_location where)
{
    Q_RunFatalCleanups();
    Q_FatalMessage(message, where.file_name(), where.line());
    StopOrExit();
}
