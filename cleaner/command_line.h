// What the command line asks for. Without arguments the program runs its
// menu; --help, --version and a wrong command line are answered on the
// standard streams alone, before the terminal, the data file or any signal
// is touched.
#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <string_view>

namespace quimbrel {

enum class CommandAction {
  RunMenu,      // no arguments: the interactive menu
  ShowHelp,     // -h, --help
  ShowVersion,  // --version
  UsageError,   // an unknown option, a misused one, or an operand
};

struct CommandLine {
  CommandAction action = CommandAction::RunMenu;
  // For UsageError: one line naming the argument at fault, without the
  // program's name ("unrecognized option '--bogus'", "extra operand 'x'").
  std::string problem;
};

// `arguments` are argv[1] onwards. The options are taken in order and the
// first --help or --version wins, even over a fault behind it, as in GNU
// programs; an operand is a fault unless --help or --version comes anywhere.
CommandLine parseCommandLine(std::span<const std::string_view> arguments);
CommandLine parseCommandLine(int argc, const char* const* argv);

// The texts as printed, each ending in a newline.
std::string helpText();
std::string versionText();  // "quimbrel-clean VERSION", the copyright and the licence
std::string usageErrorText(std::string_view problem);  // the problem, then the hint to --help

// Exit code of a usage error, as GNU programs give it.
inline constexpr int kUsageErrorExitCode = 2;

// Answers a command line whose action is not RunMenu: help and version to
// `out` (exit code 0), a usage error to `err` (exit code 2). Returns the
// exit code; a failed write to `out` is reported on `err` and gives 1.
int answerCommandLine(const CommandLine& commandLine, std::FILE* out, std::FILE* err);

}  // namespace quimbrel
