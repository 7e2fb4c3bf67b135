/*
 * Hands the arguments and the standard streams to RunGtrTool, telling it whether standard error is
 * a terminal.
 */
#include <iostream>

#include "cli/commands.h"

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#else
#include <unistd.h>
#endif

int main(int argc, char** argv) {
  return arvenor::RunGtrTool(argc, argv, std::cout, std::cerr, isatty(2) != 0);
}
