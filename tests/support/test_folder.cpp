/*
 * Makes a scratch folder for each test and deletes it, with everything in it, when the TestFolder
 * is destroyed. Each folder is named after the running gtest test and the process id, plus a
 * counter, so creation never reuses an existing path. Before removal, owner permissions are
 * restored on every directory, so folders a test locked can still be emptied.
 */
#include "support/test_folder.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

namespace arvenor::test {

namespace fs = std::filesystem;

namespace {

// A new folder named after the running test inside `parent`; no folder shared
// between runs or users, so a TMPDIR or /tmp used by others never gets in the way.
std::string MakeFolder(const fs::path& parent) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string stem = info ? std::string(info->test_suite_name()) + "." + info->name() : "folder";
  // Parameterised test names contain '/', which would otherwise turn the name into a nested path.
  std::replace(stem.begin(), stem.end(), '/', '_');
  for (int i = 0;; ++i) {
    fs::path candidate = parent / ("arvenor-test-" + stem + "-" + std::to_string(::getpid()) + "-" + std::to_string(i));
    // create_directory returns false when the path already exists, so the counter moves on until a
    // new folder is made.
    if (fs::create_directory(candidate)) return candidate.string() + "/";
  }
}

}  // namespace

TestFolder::TestFolder() : path_(MakeFolder(fs::temp_directory_path())) {}

TestFolder::TestFolder(const std::string& parent) : path_(MakeFolder(parent)) {
  fs::permissions(path_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
}

TestFolder::~TestFolder() {
  std::error_code ec;
  const fs::path root(path_);
  for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Symlinked directories are skipped, so permissions outside the tree are not touched.
    if (it->is_directory() && !it->is_symlink()) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
  }
  // The iterator never visits the root itself, so its permissions are restored here.
  fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(root, ec);
}

std::vector<std::string> TestFolder::Files(const std::string& sub) const {
  std::vector<std::string> names;
  for (const auto& item : fs::directory_iterator(fs::path(path_ + sub))) {
    if (!item.is_directory()) names.push_back(item.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool RunningAsRoot() {
#ifdef _WIN32
  return false;
#else
  return ::geteuid() == 0;
#endif
}

}  // namespace arvenor::test
