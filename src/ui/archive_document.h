// The document: the archive being edited. Its table, its work folder, the name of
// its file, whether it is modified or untitled, the model last shown with the proof
// of the file it came from, and which document controls are enabled. Every command
// changes it through the transitions below; `Changed` tells the window to show the
// new title and enabled states.
#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <string>

#include "archive/gtr_types.h"
#include "archive/work_folder.h"
#include "model/gmt_file.h"

namespace arvenor {

inline constexpr char kApplicationTitle[] = "Arvenor";
inline constexpr char kUntitledName[] = "UNTITLED.GTR";

// The file-name part of `path`, ASCII letters upper-cased.
QString UpperFileName(const QString& path);

// Which of the controls that act on the document are enabled.
struct DocumentControls {
  bool saveItems = false;     // the menu items "Save GTR File" and "Save GTR File As ..."
  bool saveButtons = false;   // the tool buttons TBFileSave and TBFileSaveAs
  bool entryButtons = false;  // the tool buttons TBFileExport and TBFileRemove
  friend bool operator==(const DocumentControls&, const DocumentControls&) = default;
};

class ArchiveDocument : public QObject {
  Q_OBJECT

 public:
  explicit ArchiveDocument(QObject* parent = nullptr) : QObject(parent) {}

  // GTRHeader and GTREntries. A worker owns them while it runs.
  ArchiveTable& Archive() { return archive_; }
  const ArchiveTable& Archive() const { return archive_; }

  // The work folder, with a trailing delimiter; empty when none could be had.
  const std::string& WorkFolder() const { return workFolder_; }
  // Takes the work folder for this run (emptied; shared with no other run).
  bool AcquireWorkFolder();
  // Empties the work folder, as before a new or another archive. The old files
  // leave it at once and are deleted in the background.
  void EmptyWorkFolder();
  // Waits until the files that EmptyWorkFolder took out are deleted.
  void WaitForCleanUp();
  // Empties and removes the work folder at the end of the run.
  void RemoveWorkFolder();

  const QString& ArchiveFileName() const { return archiveFileName_; }
  bool ArchiveModified() const { return archiveModified_; }
  bool ArchiveUntitled() const { return archiveUntitled_; }
  const DocumentControls& Controls() const { return controls_; }
  // "NAME - Arvenor", "NAME* - Arvenor" while modified, "UNTITLED.GTR - Arvenor"
  // for a document without an archive file of its own that holds no changes.
  QString Title() const;

  // The model of the GMT entry last shown and the stamp of its file.
  LoadedGMTModel& Model() { return model_; }
  const LoadedGMTModel& Model() const { return model_; }

  // Transitions. Each ends with `Changed`, except SetArchiveFileName.
  // A new, empty archive: table emptied (the header's other fields kept), work
  // folder emptied, "UNTITLED.GTR", not modified, every document control disabled.
  void Reset();
  // The work folder now holds the archive at `path`, just unpacked into it.
  void Opened(const QString& path);
  // The work folder was just saved as the archive at `path`: its name, not modified.
  void Saved(const QString& path);
  // The name the next save writes to, chosen before saving; the title shows it with
  // the next transition.
  void SetArchiveFileName(const QString& path) { archiveFileName_ = path; }
  // The work folder holds changes that are not in the archive file (a material
  // write-back): modified, save items enabled, the tool buttons as they were.
  void MarkModified();
  // Files were imported: modified; save items and buttons enabled; the entry
  // buttons while the table holds entries. Untitled stays as it was.
  void EntriesImported();
  // Entries were removed: modified, save items enabled; once the table is empty the
  // document is untitled and unmodified again (its file name kept) with every
  // document control disabled.
  void EntriesRemoved();

 signals:
  void Changed();

 private:
  ArchiveTable archive_;
  std::unique_ptr<WorkFolderLease> lease_;
  std::string workFolder_;
  QString archiveFileName_ = kUntitledName;
  bool archiveModified_ = false;
  bool archiveUntitled_ = true;
  DocumentControls controls_;
  LoadedGMTModel model_;
};

}  // namespace arvenor
