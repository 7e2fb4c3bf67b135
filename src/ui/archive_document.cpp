/*
 * Keeps the editor's document state: table, work-folder lease, file name, the modified and
 * untitled flags, and control enablement. Each transition ends with Changed so that the window
 * refreshes, and Title derives the caption from these flags.
 */
#include "ui/archive_document.h"

#include <QFileInfo>

namespace arvenor {

QString UpperFileName(const QString& path) {
  return QString::fromStdString(UpperCaseAscii(QFileInfo(path).fileName().toStdString()));
}

// The error text is dropped. On failure the work folder becomes empty and any previous lease is
// released.
bool ArchiveDocument::AcquireWorkFolder() {
  std::string error;
  lease_ = WorkFolderLease::Acquire(GetTempFolder(), error);
  workFolder_ = lease_ ? lease_->path() : std::string();
  return lease_ != nullptr;
}

void ArchiveDocument::EmptyWorkFolder() {
  if (lease_) lease_->Empty();
}

void ArchiveDocument::WaitForCleanUp() {
  if (lease_) lease_->WaitForCleanUp();
}

void ArchiveDocument::RemoveWorkFolder() {
  if (lease_) lease_->RemoveFolder();
}

QString ArchiveDocument::Title() const {
  // The modified flag is checked first, so an untitled, modified document shows "UNTITLED.GTR* -
  // Arvenor".
  if (archiveModified_) return UpperFileName(archiveFileName_) + "* - " + kApplicationTitle;
  if (archiveUntitled_) return QString(kUntitledName) + " - " + kApplicationTitle;
  return UpperFileName(archiveFileName_) + " - " + kApplicationTitle;
}

void ArchiveDocument::Reset() {
  archiveModified_ = false;
  archiveFileName_ = kUntitledName;
  archive_.GTREntries.clear();
  archive_.GTRHeader.EntryCount = 0;
  EmptyWorkFolder();
  archiveUntitled_ = true;
  controls_ = DocumentControls{};
  emit Changed();
}

void ArchiveDocument::Opened(const QString& path) {
  archiveFileName_ = path;
  archiveModified_ = false;
  archiveUntitled_ = false;
  controls_ = DocumentControls{true, true, true};
  emit Changed();
}

void ArchiveDocument::Saved(const QString& path) {
  archiveFileName_ = path;
  archiveModified_ = false;
  archiveUntitled_ = false;
  // The save items are left as they were; only the buttons are enabled.
  controls_.saveButtons = controls_.entryButtons = true;
  emit Changed();
}

void ArchiveDocument::MarkModified() {
  archiveModified_ = true;
  controls_.saveItems = true;
  emit Changed();
}

void ArchiveDocument::EntriesImported() {
  archiveModified_ = true;
  controls_.saveItems = controls_.saveButtons = true;
  controls_.entryButtons = archive_.GTRHeader.EntryCount > 0;
  emit Changed();
}

void ArchiveDocument::EntriesRemoved() {
  archiveModified_ = true;
  controls_.saveItems = true;
  // An emptied table resets every control and the untitled flag, keeping the file name.
  if (archive_.GTRHeader.EntryCount == 0) {
    controls_ = DocumentControls{};
    archiveUntitled_ = true;
    archiveModified_ = false;
  }
  emit Changed();
}

}  // namespace arvenor
