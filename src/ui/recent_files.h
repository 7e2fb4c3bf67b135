// The recent-archives list: at most four paths, most recent first, no duplicates
// (compared without regard to case), kept in the settings under "MRU Items".
#pragma once

#include <QString>
#include <QStringList>

namespace arvenor {

class RecentFileList {
 public:
  static constexpr int kMaxItems = 4;

  // Puts `path` at the top (moving it there when it is already listed); the oldest
  // beyond four is dropped.
  void Add(const QString& path);
  // Takes `path` out; true when it was listed.
  bool Remove(const QString& path);
  // Drops every path whose file no longer exists.
  void DropMissing();
  const QStringList& Items() const { return items_; }
  void SetItems(const QStringList& items);

  // Reads and writes the user's settings: organisation "Arvenor", group
  // "MRU Items", values F0, F1, ... from the most recent down (the registry key
  // \Software\Arvenor\MRU Items on Windows, $XDG_CONFIG_HOME/Arvenor.conf here).
  void Load();
  void Save() const;

 private:
  QStringList items_;
};

}  // namespace arvenor
