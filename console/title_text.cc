/*
 * Cuts before cleaning, so a UTF-8 character split at byte 79 becomes '?'.
 */
#include "console/title_text.h"

#include "run_control/terminal_safe_text.h"

namespace quimbrel {

std::string terminalSafeTitle(std::string_view text) {
  return terminalSafeText(text.substr(0, kTitleLength));
}

}  // namespace quimbrel
