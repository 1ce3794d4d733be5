/*
 * Raises each failed check as an IoFailure, with its location computed from the check.
 */
#include "score_file/file_failures.h"

namespace quimbrel {

void fail(int16_t code, FileCheck check) {
  throw IoFailure(code, locationOf(check));
}

void failAfterChange(int16_t code, FileCheck check) {
  throw IoFailure(code, locationOf(check), FileChange::Made);
}

}  // namespace quimbrel
