// Dialogs answered by script: each question or file dialog takes the next answer
// queued for its kind and is recorded, with every message shown.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/user_dialogs.h"

namespace arvenor::test {

class ScriptedDialogs : public UserDialogs {
 public:
  void ShowError(const std::string& text) override {
    errors.push_back(text);
    if (onError) onError(text);
  }
  void ShowInformation(const std::string& text) override { infos.push_back(text); }

  TModalResult AskYesNoCancel(const QString& text) override {
    questions << text;
    if (answers.empty()) {
      ++unexpected;
      return TModalResult::Cancel;
    }
    const TModalResult answer = answers.front();
    answers.pop_front();
    return answer;
  }

  QStringList OpenFiles(const FileDialogRequest& request) override {
    openRequests << request;
    if (openAnswers.empty()) {
      ++unexpected;
      return {};
    }
    QStringList answer = openAnswers.front();
    openAnswers.pop_front();
    return answer;
  }

  std::optional<QString> SaveFile(const FileDialogRequest& request) override {
    saveRequests << request;
    if (saveAnswers.empty()) {
      ++unexpected;
      return std::nullopt;
    }
    return TakeFront(saveAnswers);
  }

  std::optional<QString> ChooseFolder(const QString& title) override {
    folderTitles << title;
    if (folderAnswers.empty()) {
      ++unexpected;
      return std::nullopt;
    }
    return TakeFront(folderAnswers);
  }

  // The next queued answer of a dialog that may be cancelled (nothing).
  static std::optional<QString> TakeFront(std::deque<std::optional<QString>>& queue) {
    const bool chosen = queue.front().has_value();
    const QString path = chosen ? *queue.front() : QString();
    queue.pop_front();
    if (!chosen) return std::nullopt;
    return path;
  }

  // Answers still queued count as unused.
  bool AllAnswersUsed() const {
    return answers.empty() && openAnswers.empty() && saveAnswers.empty() && folderAnswers.empty();
  }

  // Runs inside each error box, as the user would see the program then.
  std::function<void(const std::string&)> onError;

  std::deque<TModalResult> answers;
  std::deque<QStringList> openAnswers;
  std::deque<std::optional<QString>> saveAnswers;
  std::deque<std::optional<QString>> folderAnswers;

  std::vector<std::string> errors;
  std::vector<std::string> infos;
  QStringList questions;
  QList<FileDialogRequest> openRequests;
  QList<FileDialogRequest> saveRequests;
  QStringList folderTitles;
  int unexpected = 0;
};

}  // namespace arvenor::test
