/*
 * Keeps the recent-archive paths in memory and stores them in the user's settings. Add and
 * SetItems go through Remove, which keeps the list free of case-insensitive duplicates and no
 * longer than kMaxItems. Load reads the stored values through SetItems, and Save rewrites the
 * whole group from the current list.
 */
#include "ui/recent_files.h"

#include <QFileInfo>
#include <QSettings>

namespace arvenor {

namespace {

constexpr char kGroup[] = "MRU Items";

QSettings UserSettings() { return QSettings(QSettings::NativeFormat, QSettings::UserScope, "Arvenor"); }

}  // namespace

void RecentFileList::Add(const QString& path) {
  // Removing first drops any entry differing only in case, and the new spelling takes its place.
  Remove(path);
  items_.prepend(path);
  while (items_.size() > kMaxItems) items_.removeLast();
}

bool RecentFileList::Remove(const QString& path) {
  for (qsizetype i = 0; i < items_.size(); ++i) {
    // Only the first match goes, which suffices because Add never leaves duplicates.
    if (items_[i].compare(path, Qt::CaseInsensitive) == 0) {
      items_.removeAt(i);
      return true;
    }
  }
  return false;
}

void RecentFileList::DropMissing() {
  QStringList kept;
  for (const QString& path : items_) {
    if (QFileInfo(path).isFile()) kept << path;
  }
  items_ = kept;
}

void RecentFileList::SetItems(const QStringList& items) {
  items_.clear();
  // Added from the last item back, so the first item ends on top and earlier items win duplicates:
  // [a, b, A] becomes [a, b].
  for (auto it = items.crbegin(); it != items.crend(); ++it) Add(*it);
}

void RecentFileList::Load() {
  QSettings settings = UserSettings();
  settings.beginGroup(kGroup);
  QStringList paths;
  for (const QString& key : settings.childKeys()) {
    const QString path = settings.value(key).toString();
    if (!path.isEmpty()) paths << path;
  }
  settings.endGroup();
  // Empty values are skipped, and only the first four paths read are kept.
  SetItems(paths.mid(0, kMaxItems));
}

void RecentFileList::Save() const {
  QSettings settings = UserSettings();
  // The old group is cleared first, so an F3 left from a longer list does not come back at the
  // next Load.
  settings.remove(kGroup);
  settings.beginGroup(kGroup);
  for (qsizetype i = 0; i < items_.size(); ++i) settings.setValue(QString("F%1").arg(i), items_[i]);
  settings.endGroup();
  settings.sync();
}

}  // namespace arvenor
