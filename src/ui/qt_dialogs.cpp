/*
 * Shows the program's modal dialogs with Qt widgets, each parented to one window. Message boxes
 * return the button pressed, mapped onto the program's own result values. Open and save requests
 * share one configuration step that turns a FileDialogRequest into filters, suffix, modes and a
 * preset name. The folder picker is set up separately and centred on the primary screen.
 */
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QScreen>

#include "ui/user_dialogs.h"

namespace arvenor {

void QtDialogs::ShowError(const std::string& text) {
  QMessageBox box(QMessageBox::Critical, "Error", QString::fromStdString(text), QMessageBox::Ok, parent_);
  box.exec();
}

void QtDialogs::ShowInformation(const std::string& text) {
  QMessageBox box(QMessageBox::Information, "Information", QString::fromStdString(text), QMessageBox::Ok, parent_);
  box.exec();
}

TModalResult QtDialogs::AskYesNoCancel(const QString& text) {
  QMessageBox box(QMessageBox::Question, "Confirm", text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                  parent_);
  box.setEscapeButton(QMessageBox::Cancel);
  // Escape, closing the box, or any unexpected result all count as Cancel.
  switch (box.exec()) {
    case QMessageBox::Yes:
      return TModalResult::Yes;
    case QMessageBox::No:
      return TModalResult::No;
    default:
      return TModalResult::Cancel;
  }
}

QString QtDialogs::NameFilter(const FileFilter& filter) {
  // {"PNG Files", {"*.PNG"}} gives "PNG Files (*.PNG)", and two patterns come out space-separated,
  // as in "Text (*.txt *.log)".
  return filter.description + " (" + filter.patterns.join(' ') + ")";
}

void QtDialogs::Configure(QFileDialog& dialog, const FileDialogRequest& request, bool save) {
#ifndef _WIN32
  // Qt's own dialog everywhere but Windows: it honours the case-insensitive filters
  // (a desktop's native dialog may not).
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
#endif
  // Without the case-sensitive flag, a "*.PNG" filter also lists "photo.png".
  dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
  if (!request.title.isEmpty()) dialog.setWindowTitle(request.title);
  QStringList filters;
  for (const FileFilter& f : request.filters) filters << NameFilter(f);
  if (!filters.isEmpty()) dialog.setNameFilters(filters);
  // Added to a typed name that has no suffix, so "picture" is saved as "picture.png".
  dialog.setDefaultSuffix(request.defaultExtension);
  if (save) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The request asks for confirmation, while Qt's option suppresses it, hence the inversion.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Multiple selection wins over mustExist; ExistingFiles already requires the files to exist.
    dialog.setFileMode(request.multiSelect ? QFileDialog::ExistingFiles
                                           : (request.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile));
  }
  if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
}

QStringList QtDialogs::OpenFiles(const FileDialogRequest& request) {
  QFileDialog dialog(parent_);
  Configure(dialog, request, false);
  // A cancelled dialog gives an empty list, the same as choosing nothing.
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.selectedFiles();
}

std::optional<QString> QtDialogs::SaveFile(const FileDialogRequest& request) {
  QFileDialog dialog(parent_);
  Configure(dialog, request, true);
  // A dialog accepted with no file selected is treated as cancelled.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front();
}

std::optional<QString> QtDialogs::ChooseFolder(const QString& title) {
  QFileDialog dialog(parent_);
#ifndef _WIN32
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
#endif
  dialog.setWindowTitle(title);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  // Centred on the screen rather than on the window.
  dialog.adjustSize();
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    dialog.move(screen->availableGeometry().center() - dialog.rect().center());
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front();
}

}  // namespace arvenor
