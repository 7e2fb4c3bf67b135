// The filter box at the right end of the main tool bar. Typing shows only the entries
// that match (see EntryMatchesFilter); Ctrl+F focuses the box, Esc clears it. While a
// filter is active the status bar counts the rows shown against all rows. The filter
// hides rows only: the entry table, and so what a save writes, stay as they are.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QStatusBar>
#include <QToolBar>

#include "ui/entry_list.h"

namespace arvenor {

class EntryFilterBox : public QObject {
  Q_OBJECT

 public:
  // Adds the box to the right end of `toolBar` and the count to `statusBar`; Ctrl+F
  // works anywhere in `window`.
  EntryFilterBox(TEntryList* list, QToolBar* toolBar, QStatusBar* statusBar, QWidget* window);

  QLineEdit* Edit() const { return edit_; }
  QLabel* CountLabel() const { return count_; }
  // "N of M entries" while a filter is active, else empty.
  QString CountText() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowCount();

  TEntryList* list_;
  QLineEdit* edit_;
  QLabel* count_;
};

}  // namespace arvenor
