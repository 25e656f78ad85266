// Stands in for loading "dsound.dll" at run time: the module asks for the
// library and its entry point by name, as it would of the system.
#include <cctype>
#include <cstring>

#include "DSound.h"
#include "DSoundFaults.h"

struct DSoundModuleObject {
    int unused = 0;
};

namespace {

bool EqualsIgnoringCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

} // namespace

DSoundModule DSound_LoadLibrary(const char* name)
{
    HRESULT ignored;
    if (DSound_CheckFault(DSoundCall::LoadLibrary, ignored) || !name ||
        !EqualsIgnoringCase(name, "dsound.dll"))
        return nullptr;
    DSound_ObjectCreated();
    return new DSoundModuleObject;
}

DSoundProc DSound_GetProcAddress(DSoundModule module, const char* name)
{
    HRESULT ignored;
    if (DSound_CheckFault(DSoundCall::GetProcAddress, ignored) || !module || !name)
        return nullptr;
    if (std::strcmp(name, "DirectSoundCreate") == 0)
        return reinterpret_cast<DSoundProc>(&DirectSoundCreate);
    return nullptr;
}

bool DSound_FreeLibrary(DSoundModule module)
{
    if (!module)
        return false;
    delete module;
    DSound_ObjectDestroyed();
    return true;
}
