#include "cleaner/show_command.h"

#include <new>
#include <string>

#include "cleaner/command_output.h"
#include "cleaner/score_listing.h"
#include "run_control/end_run.h"
#include "run_control/io_failure.h"
#include "score_file/score_file.h"

namespace quimbrel {

int runShow(ListingFormat format, std::FILE* out, std::FILE* err, FileSystem& fileSystem) {
  const std::string outOfMemory = commandOutOfMemoryText();
  std::string listing;
  try {
    const ScoreRecord record = loadScoreFile(fileSystem, LoadAccess::ReadOnly).record;
    listing = format == ListingFormat::Json ? listingJson(record) : listingText(record);
  } catch (const IoFailure& failure) {
    writeReport(err, commandFailureText(failure));
    return kExitFailure;
  } catch (const std::bad_alloc&) {
    writeReport(err, outOfMemory);
    return kExitFailure;
  }
  return writeResult(out, err, listing) ? kExitNormal : kExitFailure;
}

}  // namespace quimbrel
