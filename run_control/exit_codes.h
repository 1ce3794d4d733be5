// The process's exit codes, one for each way a run ends (runner/end_run.h).
#pragma once

namespace quimbrel {

inline constexpr int kExitNormal = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitInterrupt = 255;  // the interrupt, or the terminal closed

}  // namespace quimbrel
