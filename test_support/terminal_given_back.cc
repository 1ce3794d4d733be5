/*
 * Judges an ended session by its modes, its screen and cursor state, and the title sequences in
 * its output. The output is first reduced to a string of +, - and T, which is then walked with a
 * depth counter. Faults are collected rather than returned at the first, so one failure tells all
 * that was left changed.
 */
#include "test_support/terminal_given_back.h"

#include <sstream>
#include <string>

namespace quimbrel_testing {
namespace {

// The title stack operations and title settings in the program's output,
// in order: '+' a push (CSI 22 ... t), '-' a pop (CSI 23 ... t), 'T' a title
// set (OSC 0 or 2).
std::string titleOperations(std::string_view output) {
  std::string operations;
  for (std::size_t i = 0; i + 1 < output.size(); ++i) {
    if (output[i] != '\x1b') continue;
    if (output[i + 1] == '[') {
      // Skips the parameter bytes to reach the final byte, which tells what the sequence does. If
      // the output ends first, the sequence is incomplete and counts for nothing.
      std::size_t end = i + 2;
      while (end < output.size() && output[end] >= 0x20 && output[end] <= 0x3F) ++end;
      if (end == output.size()) break;
      const std::string_view parameters = output.substr(i + 2, end - i - 2);
      if (output[end] == 't' && parameters.starts_with("22")) operations += '+';
      if (output[end] == 't' && parameters.starts_with("23")) operations += '-';
    } else if (output[i + 1] == ']') {
      if (output.substr(i + 2).starts_with("0;") || output.substr(i + 2).starts_with("2;")) {
        operations += 'T';
      }
    }
  }
  return operations;
}

}  // namespace

terminal_harness::Verdict terminalGivenBack(const terminal_harness::TerminalSession& term) {
  std::ostringstream faults;
  const std::string now = terminal_harness::describeModes(term.modesNow());
  const std::string before = terminal_harness::describeModes(term.modesAtStart());
  if (now != before) {
    faults << "terminal modes\n  now:    " << now << "\n  before: " << before << "\n";
  }
  if (term.altScreenActive()) faults << "the alternate screen is still active\n";
  if (!term.cursor().visible) faults << "the cursor is hidden\n";
  const std::string operations = titleOperations(term.output());
  int depth = 0;
  // The final depth alone is not enough: "-+" goes to -1 and back to 0, and "+-T" also ends at 0,
  // yet both are wrong. "+T-" passes, with depths 1, 1, 0.
  bool outOfOrder = false;
  for (char op : operations) {
    if (op == '+') ++depth;
    if (op == '-' && --depth < 0) outOfOrder = true;
    if (op == 'T' && depth <= 0) outOfOrder = true;
  }
  if (depth != 0 || outOfOrder) {
    faults << "the user's title is not back: pushes (+), pops (-) and title sets (T) in order: \""
           << operations << "\"\n";
  }
  if (faults.str().empty()) return terminal_harness::Verdict::held();
  return terminal_harness::Verdict::failed("the terminal is not given back:\n" + faults.str());
}

}  // namespace quimbrel_testing
