// The entry list VST: one row per archive entry, each row holding its own copy of
// the entry record, with the program's own sort and three-colour stripes.
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QFontMetrics>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QMimeData>
#include <QStringList>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "archive/gtr_types.h"
#include "viewers/system_colours.h"

namespace arvenor {

enum class TSortDirection { sdAscending, sdDescending };

inline constexpr int kColumnIndex = 0;
inline constexpr int kColumnName = 1;
inline constexpr int kColumnType = 2;
inline constexpr int kColumnUncompressedSize = 3;
inline constexpr int kColumnCompressedSize = 4;
inline constexpr int kColumnCompression = 5;
inline constexpr int kColumnCount = 6;
inline constexpr int kIndexColumnWidth = 24;


// Cell text of one row.
QString VSTGetText(const TGTREntry& row, int column);
// Order of two rows for the sort: negative, zero or positive.
int VSTCompareNodes(const TGTREntry& row1, const TGTREntry& row2, int column);
// The background of every cell of the row at display position `position`.
QColor VSTStripeColour(int position);

// The height of a row whose text is drawn with `metrics`: the font's whole line
// (ascent + descent, widened to the ink of glyphs that reach beyond them), one pixel
// of padding and the grid line, so that underscores and descenders, at the bottom of
// the line, stay clear of the grid line. Every column's text is drawn on the baseline
// EntryListBaseline pixels below the row's top.
int EntryListRowHeight(const QFontMetrics& metrics);
int EntryListBaseline(const QFontMetrics& metrics);

// True when the filter text shows `row`: its name contains the text (ASCII case
// ignored), or matches it as a wildcard pattern with * and ? when it holds one, or
// its type text contains every word of the text. An empty text shows every row.
bool EntryMatchesFilter(const TGTREntry& row, const QString& filter);

// The same test prepared once for many rows.
class EntryFilter {
 public:
  explicit EntryFilter(const QString& text);
  bool Matches(const TGTREntry& row) const;

 private:
  std::string text_;
  bool wildcard_ = false;
  std::vector<std::string> words_;
  mutable std::unordered_map<std::int32_t, std::string> typeNames_;
};

// Merge sort of `order` (top-down; the first part has n/2 rows, rounded down).
// While merging, the row from the first part goes first unless the comparison of
// it (as row1) with the row from the second part is positive (ascending) or
// negative (descending).
void MergeSortRows(std::vector<int>& order, const std::function<int(int, int)>& compare, TSortDirection direction);

class EntryListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  using QAbstractTableModel::QAbstractTableModel;

  // Replaces all rows with copies of `entries`, in table order.
  void FillEntryList(const std::vector<TGTREntry>& entries);
  void ClearEntryList();
  // Sorts the rows; selection and focus follow their rows.
  void SortTree(int column, TSortDirection direction);
  // Positions count the visible rows only: those the filter lets through.
  const TGTREntry& Row(int position) const { return rows_[visible_[static_cast<std::size_t>(position)]]; }
  // Where the visible row at `position` is among all rows, and back (-1: hidden).
  int SourceRow(int position) const { return static_cast<int>(visible_[static_cast<std::size_t>(position)]); }
  int PositionOfSource(int source) const;
  // Every row in the list, shown or not, in display order.
  const std::vector<TGTREntry>& AllRows() const { return rows_; }
  // Takes the row at `source` among all rows out of the list.
  void RemoveSourceRow(int source);

  // Shows only the rows that `filter` matches (see EntryMatchesFilter); an empty
  // filter shows every row. The rows themselves stay as they are.
  void SetFilter(const QString& filter);
  const QString& Filter() const { return filter_; }
  // Rows in the list, shown or not.
  int TotalRows() const { return static_cast<int>(rows_.size()); }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 signals:
  void VisibleRowsChanged();

 private:
  void ApplyFilter();

  std::vector<TGTREntry> rows_;      // every row, in display order
  std::vector<std::size_t> visible_;  // the rows shown, indices into rows_
  QString filter_;
};

// Paints a cell: stripe, selection (only while the list has the focus), text and
// grid lines. No focus rectangle. Rows are EntryListRowHeight high.
class EntryListDelegate : public QStyledItemDelegate {
 public:
  EntryListDelegate(QTreeView* view) : QStyledItemDelegate(view), view_(view) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  QTreeView* view_;
};

class TEntryList : public QTreeView {
  Q_OBJECT

 public:
  explicit TEntryList(QWidget* parent = nullptr);

  EntryListModel* Model() const { return model_; }
  // The header's sort column (-1: none yet) and direction.
  int SortColumn() const { return sortColumn_; }
  TSortDirection SortDirection() const { return sortDirection_; }

  void FillEntryList(const std::vector<TGTREntry>& entries) { model_->FillEntryList(entries); }
  void ClearEntryList() { model_->ClearEntryList(); }
  // Sorts by `column` without touching the header's sort state.
  void SortTree(int column, TSortDirection direction) { model_->SortTree(column, direction); }
  void VSTHeaderClick(int column);
  // Shows only the rows that `filter` matches; the selected and the focused rows that
  // stay in sight stay selected and focused.
  void SetFilter(const QString& filter);
  // Selects and focuses the row at `position` alone.
  void SelectAndFocus(int position);
  // Display positions of the selected rows, top to bottom.
  std::vector<int> SelectedPositions() const;
  // The focused row, or -1.
  int FocusedPosition() const;
  // Sets the widths of the visible columns for a list `listWidth` pixels wide.
  void SetColumnWidths(int listWidth);

  // Rows dragged out of the list: the data to hand over, or null for no drag.
  std::function<QMimeData*()> DragOutData;

 signals:
  void KeyReleased();
  // Local files were dropped on the list from elsewhere.
  void FilesDropped(const QStringList& paths);

 protected:
  void keyReleaseEvent(QKeyEvent* event) override;
  // The selection is drawn only while the list has the focus.
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void startDrag(Qt::DropActions supportedActions) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  EntryListModel* model_;
  int sortColumn_ = -1;
  TSortDirection sortDirection_ = TSortDirection::sdAscending;
};

}  // namespace arvenor
