/*
 * Mounts file systems and records each mount point only after the mount succeeded, so the
 * destructor undoes just what this object mounted.
 */
#include "test_support/mounts.h"

#include <sys/mount.h>

namespace quimbrel_testing {

TestMounts::~TestMounts() {
  // The newest first: a mount may lie inside an earlier one.
  for (auto at = mounted_.rbegin(); at != mounted_.rend(); ++at) {
    ::umount2(at->c_str(), MNT_DETACH);
  }
}

bool TestMounts::smallDisk(const std::filesystem::path& at, const std::string& size) {
  const std::string options = "size=" + size + ",mode=0755";
  if (::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) != 0) return false;
  mounted_.push_back(at);
  return true;
}

bool TestMounts::bind(const std::filesystem::path& from, const std::filesystem::path& at) {
  if (::mount(from.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
  mounted_.push_back(at);
  return true;
}

}  // namespace quimbrel_testing
