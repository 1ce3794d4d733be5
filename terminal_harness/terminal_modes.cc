/*
 * Writes a termios as a single line of text. The flag names are only a reading aid: the hex words
 * already hold all the bits, so a flag that has no name in the tables still makes two texts
 * differ.
 */
#include "terminal_harness/terminal_modes.h"

#include <sstream>

namespace terminal_harness {

std::string describeModes(const termios& modes) {
  std::ostringstream out;
  // std::hex stays in force on the stream until std::dec, without which the control characters and
  // speeds would come out in hex as well.
  out << std::hex << "iflag=0x" << modes.c_iflag << " oflag=0x" << modes.c_oflag << " cflag=0x"
      << modes.c_cflag << " lflag=0x" << modes.c_lflag << std::dec;
  struct Named {
    tcflag_t flag;
    const char* name;
  };
  static const Named kLocal[] = {{ICANON, "ICANON"},  {ECHO, "ECHO"},   {ISIG, "ISIG"},
                                 {IEXTEN, "IEXTEN"},  {ECHOE, "ECHOE"}, {ECHOK, "ECHOK"},
                                 {ECHOCTL, "ECHOCTL"}};
  static const Named kInput[] = {{ICRNL, "ICRNL"}, {IXON, "IXON"}, {BRKINT, "BRKINT"}};
  static const Named kOutput[] = {{OPOST, "OPOST"}, {ONLCR, "ONLCR"}};
  out << " [";
  for (const Named& named : kLocal) {
    if ((modes.c_lflag & named.flag) != 0) out << " " << named.name;
  }
  for (const Named& named : kInput) {
    if ((modes.c_iflag & named.flag) != 0) out << " " << named.name;
  }
  for (const Named& named : kOutput) {
    if ((modes.c_oflag & named.flag) != 0) out << " " << named.name;
  }
  out << " ] cc=";
  // The elements are unsigned chars, which a stream would write as raw characters; int{} makes
  // Ctrl-C print as 3.
  for (std::size_t i = 0; i < NCCS; ++i) out << (i > 0 ? "," : "") << int{modes.c_cc[i]};
  out << " speed=" << cfgetispeed(&modes) << "/" << cfgetospeed(&modes);
  return out.str();
}

}  // namespace terminal_harness
