/*
 * Builds the pipe, its reader and the loop's watch before it points the signals at OnEndSignal, so
 * that the handler finds an open pipe, and takes them down in the opposite order. The state is
 * file-level because a signal handler gets no pointer to an object. So one Handler is in place at
 * a time: a second Install replaces the first.
 */
#include "WedEndSignals.h"

#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The pipe's two ends: the handler writes, the event loop reads.
int g_nPipe[2] = {-1, -1};

extern "C" void OnEndSignal(int signal)
{
    // Only what is safe in a signal handler: one write, errno kept.
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = write(g_nPipe[1], &number, 1);
    errno = savedErrno;
}

class CPipeReader : public wxEventLoopSourceHandler {
  public:
    explicit CPipeReader(CWedEndSignals::Handler handler) : m_Handler(std::move(handler)) {}

    void OnReadWaiting() override
    {
        unsigned char numbers[16];
        ssize_t count;
        // Empties the pipe: the read end does not block, so with no byte left read returns -1 and
        // the loop ends instead of stalling the event loop.
        while ((count = read(g_nPipe[0], numbers, sizeof numbers)) > 0)
            for (ssize_t i = 0; i < count; ++i)
                m_Handler(numbers[i]);
    }
    void OnWriteWaiting() override {}
    void OnExceptionWaiting() override {}

  private:
    CWedEndSignals::Handler m_Handler;
};

std::unique_ptr<CPipeReader> g_pReader;
std::unique_ptr<wxEventLoopSource> g_pSource;

void ClosePipe()
{
    for (int& end : g_nPipe) {
        if (end >= 0)
            close(end);
        end = -1;
    }
}

} // namespace

bool CWedEndSignals::Install(Handler handler)
{
    Uninstall();
    // Without O_NONBLOCK a full pipe would hang the signal handler in its write.
    if (pipe2(g_nPipe, O_NONBLOCK | O_CLOEXEC) != 0)
        return false;
    g_pReader = std::make_unique<CPipeReader>(std::move(handler));
    g_pSource.reset(wxEventLoopBase::AddSourceForFD(g_nPipe[0], g_pReader.get(), wxEVENT_SOURCE_INPUT));
    if (!g_pSource) {
        g_pReader.reset();
        ClosePipe();
        return false;
    }
    struct sigaction action = {};
    action.sa_handler = &OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals)
        sigaction(signal, &action, nullptr);
    return true;
}

void CWedEndSignals::Uninstall()
{
    if (!g_pSource)
        return;
    for (int signal : kSignals)
        std::signal(signal, SIG_DFL);
    // The source goes before the reader it points to and the descriptor it watches.
    g_pSource.reset();
    g_pReader.reset();
    ClosePipe();
}
