/*
 * Keeps the call record as one list of strings for the whole process. Add builds each entry as
 * name, bracket, arguments, bracket, and Count relies on that shape to find the calls of one
 * method.
 */
#include "D3DCallLog.h"

#include <cstdarg>
#include <cstdio>

bool D3DCallLog::s_enabled = false;

namespace {

std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

} // namespace

void D3DCallLog::Enable(bool on)
{
    s_enabled = on;
}

void D3DCallLog::Clear()
{
    Log().clear();
}

const std::vector<std::string>& D3DCallLog::Entries()
{
    return Log();
}

size_t D3DCallLog::Count(std::string_view call)
{
    size_t count = 0;
    for (const std::string& entry : Log()) {
        // The bracket must follow the name directly, so a method whose name merely begins with
        // `call` is not counted.
        if (entry.size() > call.size() && entry.compare(0, call.size(), call) == 0 &&
            entry[call.size()] == '(')
            ++count;
    }
    return count;
}

void D3DCallLog::Add(const char* call, const char* format, ...)
{
    std::string entry = call;
    entry += '(';
    if (format) {
        char buffer[256];
        va_list args;
        va_start(args, format);
        // Argument text beyond 255 characters is cut off.
        std::vsnprintf(buffer, sizeof(buffer), format, args);
        va_end(args);
        entry += buffer;
    }
    entry += ')';
    Log().push_back(std::move(entry));
}
