// Per-test scratch folders and a message sink that records what the user would see.
#pragma once

#include <string>
#include <vector>

#include "archive/user_messages.h"

namespace arvenor::test {

// A fresh empty folder, removed with everything in it (permissions restored first).
class TestFolder {
 public:
  // In the temporary folder (TMPDIR), with the permissions the umask gives.
  TestFolder();
  // Inside `parent`, searchable and readable by every user (0755), for tests whose
  // child process runs as another user.
  explicit TestFolder(const std::string& parent);
  ~TestFolder();
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  // The folder's path, ending in a path delimiter.
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + name; }
  // Names of the plain files in the folder (or a sub-folder), sorted.
  std::vector<std::string> Files(const std::string& sub = "") const;

 private:
  std::string path_;
};

class RecordingMessages : public UserMessages {
 public:
  void ShowError(const std::string& text) override { errors.push_back(text); }
  void ShowInformation(const std::string& text) override { infos.push_back(text); }
  std::vector<std::string> errors;
  std::vector<std::string> infos;
};

// True when the tests run with the power to ignore file permissions.
bool RunningAsRoot();

}  // namespace arvenor::test
