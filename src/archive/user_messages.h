// How the core reaches the user: the GUI shows boxes, the command line prints to
// stderr, the tests record the texts.
#pragma once

#include <string>

namespace arvenor {

class UserMessages {
 public:
  virtual ~UserMessages() = default;
  // A modal error box (error icon, one OK button).
  virtual void ShowError(const std::string& text) = 0;
  // A modal information box (information icon, one OK button).
  virtual void ShowInformation(const std::string& text) = 0;
};

}  // namespace arvenor
