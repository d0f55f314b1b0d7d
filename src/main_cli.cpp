#include <cstdio>
#include <exception>

#include "cli/command.h"

int main(int argc, char** argv) {
    try {
        return vuzad::runCommandLine(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vuzad-cli: %s\n", e.what());
        return 1;
    }
}
