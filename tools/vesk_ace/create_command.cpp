#include "create_command.h"

#include <cstdio>

int RunCreateCommand(int, char**)
{
    std::fprintf(stderr, "vesk-ace: creating archives is not available in this build\n");
    return 2;
}
