// Every question and dialog of the editor goes through this interface: the program
// shows real Qt dialogs (QtDialogs), the tests answer them by script.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

#include "archive/user_messages.h"

class QWidget;
class QFileDialog;

namespace arvenor {

enum class TModalResult { Yes, No, Cancel };

// One entry of a file dialog's filter: "DDS Files" with "*.DDS". Patterns are
// matched without regard to case.
struct FileFilter {
  QString description;
  QStringList patterns;
};

struct FileDialogRequest {
  QString title;  // empty: the platform's default title
  QList<FileFilter> filters;
  QString defaultExtension;  // added to a name typed without one
  QString fileName;          // proposed file name or path
  bool multiSelect = false;  // open dialogs
  bool mustExist = true;     // open dialogs: the chosen file must exist
  bool confirmOverwrite = false;  // save dialogs
};

class UserDialogs : public UserMessages {
 public:
  // A question box with a question icon and the buttons Yes, No and Cancel.
  virtual TModalResult AskYesNoCancel(const QString& text) = 0;
  // The chosen files; empty when cancelled.
  virtual QStringList OpenFiles(const FileDialogRequest& request) = 0;
  // The chosen path; nothing when cancelled.
  virtual std::optional<QString> SaveFile(const FileDialogRequest& request) = 0;
  // The chosen folder; nothing when cancelled.
  virtual std::optional<QString> ChooseFolder(const QString& title) = 0;

  std::optional<QString> OpenFile(const FileDialogRequest& request) {
    const QStringList files = OpenFiles(request);
    if (files.isEmpty()) return std::nullopt;
    return files.front();
  }
};

// `lines` one under the other for a message box: the first `most` of them, then how
// many more there are, so that the box stays within the screen.
inline std::string MessageLines(const std::vector<std::string>& lines, std::size_t most = 40) {
  std::string text;
  for (std::size_t i = 0; i < lines.size() && i < most; ++i) text += (i > 0 ? "\n" : "") + lines[i];
  if (lines.size() > most) text += "\n... and " + std::to_string(lines.size() - most) + " more.";
  return text;
}

// Real dialogs, owned by `parent` (may be null).
class QtDialogs : public UserDialogs {
 public:
  explicit QtDialogs(QWidget* parent = nullptr) : parent_(parent) {}
  void SetParent(QWidget* parent) { parent_ = parent; }

  void ShowError(const std::string& text) override;
  void ShowInformation(const std::string& text) override;
  TModalResult AskYesNoCancel(const QString& text) override;
  QStringList OpenFiles(const FileDialogRequest& request) override;
  std::optional<QString> SaveFile(const FileDialogRequest& request) override;
  std::optional<QString> ChooseFolder(const QString& title) override;

  // Sets up `dialog` for `request` (filters matched without regard to case).
  static void Configure(QFileDialog& dialog, const FileDialogRequest& request, bool save);
  // "GMotor 1.00 GTR Files (*.GTR)".
  static QString NameFilter(const FileFilter& filter);

 private:
  QWidget* parent_;
};

}  // namespace arvenor
