// What the window tests look at: the listed rows, the files of a folder, and a
// snapshot of everything of the document that a command beside it must leave alone.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/main_window.h"

namespace arvenor::test {

inline QStringList ListedNames(const TFArvenorMain& w) {
  QStringList names;
  for (int i = 0; i < w.VST->Model()->rowCount(); ++i) names << w.VST->Model()->Row(i).Name.str().c_str();
  return names;
}

inline QStringList FilesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }

inline QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Everything of the document that a command working beside it must leave alone.
struct DocumentSnapshot {
  QString title, fileName;
  bool modified = false, untitled = false;
  QStringList listed, workFiles;
  std::vector<std::string> tableNames;
  std::vector<std::int32_t> tableSizes;
  std::int32_t entryCount = 0;
  bool saveEnabled = false, removeEnabled = false;

  static DocumentSnapshot Of(const TFArvenorMain& w) {
    DocumentSnapshot s;
    s.title = w.windowTitle();
    s.fileName = w.Document().ArchiveFileName();
    s.modified = w.Document().ArchiveModified();
    s.untitled = w.Document().ArchiveUntitled();
    s.listed = ListedNames(w);
    s.workFiles = FilesIn(QString::fromStdString(w.Document().WorkFolder()));
    for (const TGTREntry& e : w.Document().Archive().GTREntries) {
      s.tableNames.push_back(e.Name.str());
      s.tableSizes.push_back(e.CompressedSize);
    }
    s.entryCount = w.Document().Archive().GTRHeader.EntryCount;
    s.saveEnabled = w.SaveGTRFile1->isEnabled();
    s.removeEnabled = w.TBFileRemove->isEnabled();
    return s;
  }
  bool operator==(const DocumentSnapshot&) const = default;
};

}  // namespace arvenor::test
