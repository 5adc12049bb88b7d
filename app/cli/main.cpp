// corvane-cli: the dump board from a terminal or a script.
//
// It runs the same steps as the window program: identify the board and the
// cartridge, then run the cartridge operation with the controller's script.
// The settings the window's panel holds come from the cartridge's header
// unless given as options. Exit status 0 only when the operation succeeded.
#include "app/cli/Commands.h"
#include "app/cli/Options.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return corvane::cli::runCommand(corvane::cli::parseArguments(args));
}
