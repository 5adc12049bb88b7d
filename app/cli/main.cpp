// SPDX-License-Identifier: GPL-3.0-or-later
// corvane-cli: the dump board from a terminal or a script.
//
// It runs the same steps as the window program: identify the board and the
// cartridge, then run the cartridge operation with the controller's script.
// The settings the window's panel holds come from the cartridge's header
// unless given as options. Exit status 0 only when the operation succeeded.
#include "app/cli/Commands.h"
#include "app/cli/Json.h"
#include "app/cli/Options.h"
#include "app/cli/Output.h"

#ifdef _WIN32
#include "device/Platform.h"

#include <windows.h>

#include <shellapi.h>
#endif

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

#ifdef _WIN32
UINT consoleCodePage = 0;

void restoreConsole() {
    SetConsoleOutputCP(consoleCodePage);
}

// The arguments in UTF-8, taken from the wide-character command line: the
// narrow argv holds them in the system's 8-bit code page, which cannot spell
// every file name.
std::vector<std::string> arguments(int, char**) {
    std::vector<std::string> args;
    int count = 0;
    if (LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 1; i < count; ++i) {
            args.push_back(corvane::narrow(wide[i]));
        }
        LocalFree(wide);
    }
    return args;
}
#else
std::vector<std::string> arguments(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}
#endif

} // namespace

int main(int argc, char** argv) {
#ifndef _WIN32
    // A reader that stops early (dump-rom x.gb | head) must not end a run
    // half-way: output it no longer takes is dropped, and the run goes on.
    std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef _WIN32
    // Everything the tool prints is UTF-8 (file names, titles): the console
    // shows it as such while the tool runs.
    consoleCodePage = GetConsoleOutputCP();
    if (consoleCodePage != 0 && SetConsoleOutputCP(CP_UTF8)) {
        std::atexit(restoreConsole);
    }
#endif
    const std::vector<std::string> args = arguments(argc, argv);
    // The JSON mode starts before the arguments are judged, so that a usage
    // error, too, ends in the one object on standard output.
    for (const std::string& a : args) {
        if (a == "--") {
            break;
        }
        if (a == "--json") {
            corvane::cli::startJson();
            break;
        }
    }
    const corvane::cli::Options options = corvane::cli::parseArguments(args);
    const int status = corvane::cli::runCommand(options);
    corvane::cli::finishJson(status == 0, corvane::cli::lastFailure());
    return status;
}
