// Linked into every test program as an object file (not through the support
// library), so this static set-up always runs.
#include "TestEnvironment.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

struct TestFolders {
    std::filesystem::path root;
    pid_t owner = 0;

    TestFolders()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/zolmark-test-XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            std::perror("zolmark tests: no temporary settings folder");
            std::_Exit(2);
        }
        root = pattern;
        owner = ::getpid();
        std::error_code error;
        std::filesystem::create_directories(root / "config", error);
        std::filesystem::create_directories(root / "data", error);
        ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    }
    ~TestFolders()
    {
        // A forked death-test child ends through exit() too; only the process
        // that made the folder removes it.
        if (::getpid() != owner)
            return;
        std::error_code error;
        std::filesystem::remove_all(root, error);
    }
};

// Before every other static object of the program.
__attribute__((init_priority(101))) TestFolders g_folders;

} // namespace

const std::filesystem::path& TestEnvironment_Root()
{
    return g_folders.root;
}

std::filesystem::path TestEnvironment_ConfigHome()
{
    return g_folders.root / "config";
}

std::filesystem::path TestEnvironment_DataHome()
{
    return g_folders.root / "data";
}
