// Whether a command changed a list: what --clean and --undo decide, each
// beside the change it makes (clean_command.h, undo_command.h), and their
// reports tell.
#pragma once

#include <algorithm>
#include <cstring>
#include <span>

#include "score_file/score_record.h"

namespace quimbrel {

// Whether a list's 300 bytes differ after the command from before it.
struct ListChange {
  ListKind kind;
  bool changed;
  bool operator==(const ListChange&) const = default;
};

// Whether list `kind` of `after` differs from that of `before` in any byte.
inline bool listDiffers(const ScoreRecord& before, const ScoreRecord& after, ListKind kind) {
  return std::memcmp(&before.list(kind), &after.list(kind), sizeof(ScoreList)) != 0;
}

// Whether any of them changed: whether the run changed the file.
inline bool anyChanged(std::span<const ListChange> changes) {
  return std::ranges::any_of(changes, [](const ListChange& c) { return c.changed; });
}

}  // namespace quimbrel
