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
  const TGTREntry& Row(int position) const { return rows_[static_cast<std::size_t>(position)]; }
  void RemoveRow(int position);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  std::vector<TGTREntry> rows_;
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
