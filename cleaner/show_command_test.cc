/*
 * Runs runShow on the data file in a test directory, with memory streams for its output and a
 * TestingFileSystem that counts calls and injects faults. One test covers a successful listing in
 * both formats, the other four ways for the load to fail. Both also require that no descriptor
 * stays open.
 */
#include "cleaner/show_command.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "cleaner/score_listing.h"
#include "cleaner/testing_command_run.h"
#include "run_control/own_executable.h"
#include "score_file/testing_file_system.h"
#include "score_file/testing_record_image.h"

namespace quimbrel {
namespace {

class RunShowTest : public CommandRunTest {};

TEST_F(RunShowTest, ListsTheFileInEitherFormatAndWritesNothing) {
  const Image image = randomImage(31);
  // The extra bytes behind the record must neither show in the listing nor be lost from the file.
  const std::string bytes = std::string(image.begin(), image.end()) + "behind";
  writeFile(bytes);
  for (const ListingFormat format : {ListingFormat::Text, ListingFormat::Json}) {
    MemoryStream out;
    MemoryStream err;
    TestingFileSystem fs;
    EXPECT_EQ(runShow(format, ShowSource::DataFile, 1, out.file(), err.file(), fs), 0);
    EXPECT_EQ(out.text(), format == ListingFormat::Json
                              ? listingJson(recordOf(image), "quimbrel.dat",
                                            "\"backup\": null, \"backups\": []")
                              : listingText(recordOf(image)) + "\n" +
                                    "Backup: none (quimbrel.dat~ does not exist)\n");
    EXPECT_EQ(err.text(), "");
    // Call counts cannot be negative, so a sum of 0 means that none of the three was made.
    EXPECT_EQ(fs.calls(FsCall::Pwrite) + fs.calls(FsCall::Rename) + fs.calls(FsCall::Ftruncate), 0);
    EXPECT_TRUE(fs.openDescriptors().empty());
  }
  EXPECT_EQ(readFile(), bytes);
}

TEST_F(RunShowTest, AFailedLoadIsReportedOnStandardError) {
  struct Case {
    const char* what;
    std::string bytes;  // empty: no file
    std::vector<FsFault> faults;
    std::string message;
  };
  // 2230 bytes end before the record does; the cases with faults use 2231, so that the injected
  // error and not the length decides the message.
  const Case cases[] = {
      {"no file", "", {}, "File not found."},
      {"a short file", std::string(2230, 'x'), {}, "Read beyond end of file."},
      {"no free descriptor",
       std::string(2231, 'x'),
       {failing(FsCall::Open, EMFILE)},
       "Too many open files."},
      {"a failing disk", std::string(2231, 'x'), {failing(FsCall::Read, EIO)}, "I/O error 1005."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the file of the case before; a file that is already absent is no error here.
    std::filesystem::remove("quimbrel.dat");
    if (!c.bytes.empty()) writeFile(c.bytes);
    TestingFileSystem fs(c.faults);
    MemoryStream out;
    MemoryStream err;
    EXPECT_EQ(runShow(ListingFormat::Text, ShowSource::DataFile, 1, out.file(), err.file(), fs), 1);
    // A failed load must leave no part of a listing on standard output.
    EXPECT_EQ(out.text(), "");
    const std::string report = err.text();
    // Only the start and the end of the report are compared; what stands after "at" is left open,
    // and shown if a check fails.
    EXPECT_TRUE(
        report.starts_with("Exception EInOutError in\nmodule " + ownExecutableName() + " at "))
        << report;
    EXPECT_TRUE(report.ends_with(".\n" + c.message + "\n")) << report;
    EXPECT_TRUE(fs.openDescriptors().empty());
  }
}

}  // namespace
}  // namespace quimbrel
