// make_demo_data <folder>: writes the demo data folder that the editor is run
// in when the game's own files are not at hand.
#include "DemoLayout.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_demo_data <folder>\n");
        return 2;
    }
    if (!demo::WriteDemoFolder(argv[1])) {
        std::fprintf(stderr, "make_demo_data: could not write every file of %s\n", argv[1]);
        return 1;
    }
    return 0;
}
