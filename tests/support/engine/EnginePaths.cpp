/*
 * Converts test paths and engine texts between the engine's string type and standard strings.
 */
#include "EnginePaths.h"

#include "TestFiles.h"

Q_String EnginePath(const std::filesystem::path& path)
{
    return Q_String(EnginePathText(path).c_str());
}

std::u16string WideText(const Q_String& text)
{
    const char16_t* wide = text.GetWide();
    return wide ? std::u16string(wide) : std::u16string();
}

std::string NarrowText(const Q_String& text)
{
    std::string out;
    // A character stored as two UTF-16 units gives two question marks.
    for (const char16_t* at = text.GetWide(); at && *at; ++at)
        out += *at < 0x80 ? static_cast<char>(*at) : '?';
    return out;
}
