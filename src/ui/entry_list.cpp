/*
 * Holds the entry list's model, its view and its painting. EntryListModel keeps every entry in
 * `rows_` and, in `visible_`, the ascending source indices of the rows the current filter lets
 * through. The view sees only `visible_`, so display positions must be translated through
 * SourceRow and PositionOfSource. Sorting reorders `rows_` itself with a stable merge sort,
 * rebuilds `visible_` and carries persistent indexes across. TEntryList configures the tree view,
 * keeps its own sort column and direction, keeps the selection across filter changes, and passes
 * drags out through its DragOutData hook and dropped files through FilesDropped.
 */
#include "ui/entry_list.h"

#include <QDrag>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>

#include "archive/entry_types.h"

namespace arvenor {

namespace {

// Indexed by the column constants, so the order must match them.
const char* const kCaptions[kColumnCount] = {"Index",           "Name",           "Type",
                                             "Uncompressed Size", "Compressed Size", "% Compression"};

// Sorts `order[begin, end)` by recursive halves. `scratch` must be as long as `order`, and
// positions outside the range are left untouched.
void MergeSortRange(std::vector<int>& order, std::vector<int>& scratch, std::size_t begin, std::size_t end,
                    const std::function<int(int, int)>& compare, bool ascending) {
  const std::size_t n = end - begin;
  if (n < 2) return;
  const std::size_t mid = begin + n / 2;
  MergeSortRange(order, scratch, begin, mid, compare, ascending);
  MergeSortRange(order, scratch, mid, end, compare, ascending);
  std::size_t i = begin, j = mid, k = begin;
  while (i < mid && j < end) {
    const int result = compare(order[i], order[j]);
    // A result of 0 keeps the left element first in both directions, so rows that compare equal
    // keep their order.
    const bool firstGoesFirst = ascending ? result <= 0 : result >= 0;
    scratch[k++] = firstGoesFirst ? order[i++] : order[j++];
  }
  while (i < mid) scratch[k++] = order[i++];
  while (j < end) scratch[k++] = order[j++];
  // The merged run is copied back so the next merge level reads it from `order`.
  std::copy(scratch.begin() + static_cast<std::ptrdiff_t>(begin), scratch.begin() + static_cast<std::ptrdiff_t>(end),
            order.begin() + static_cast<std::ptrdiff_t>(begin));
}

// `text` matches `pattern`, where * stands for any run of characters and ? for any
// one; ASCII letters match whatever their case.
bool WildcardMatch(std::string_view pattern, std::string_view text) {
  // `star` remembers the last '*' seen and `resume` the text position that star currently stops
  // at, so a later mismatch can backtrack by giving the star one more character.
  std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || UpperCaseAsciiByte(pattern[p]) == UpperCaseAsciiByte(text[t]))) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      // A '*' first tries to match nothing.
      star = p++;
      resume = t;
    } else if (star != std::string_view::npos) {
      // For example, "a*c" against "abbc": the star first takes nothing, 'b' fails, and the star
      // is then widened one character at a time until 'c' meets 'c'.
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool ContainsIgnoringAsciiCase(std::string_view text, std::string_view part) {
  // An empty `part` is found at offset 0.
  if (part.size() > text.size()) return false;
  for (std::size_t i = 0; i + part.size() <= text.size(); ++i) {
    if (EqualsIgnoringAsciiCase(text.substr(i, part.size()), part)) return true;
  }
  return false;
}

}  // namespace

// The text is trimmed and encoded as local 8-bit to match the names. Any '*' or '?' makes it a
// whole-name wildcard pattern, and the words are split on spaces with empty pieces dropped.
EntryFilter::EntryFilter(const QString& text) {
  const QString trimmed = text.trimmed();
  text_ = trimmed.toLocal8Bit().toStdString();
  wildcard_ = text_.find_first_of("*?") != std::string::npos;
  for (const QString& word : trimmed.split(' ', Qt::SkipEmptyParts)) words_.push_back(word.toLocal8Bit().toStdString());
}

bool EntryFilter::Matches(const TGTREntry& row) const {
  // An empty filter matches every row.
  if (text_.empty()) return true;
  const std::string_view name = row.Name.view();
  // Without wildcards the text may occur anywhere in the name, so "dds" matches "TRACK.DDS". With
  // wildcards it must match the whole name: "*.dds" does, but "*.dd" does not.
  if (wildcard_ ? WildcardMatch(text_, name) : ContainsIgnoringAsciiCase(name, text_)) return true;
  auto cached = typeNames_.find(row.TypeCode);
  // Type names are cached per type code, so a filter pass looks each code up only once.
  if (cached == typeNames_.end()) cached = typeNames_.emplace(row.TypeCode, EntryTypeName(row.TypeCode)).first;
  // Every word must occur in the type name, ignoring ASCII case; the order of the words does not
  // matter.
  for (const std::string& word : words_) {
    if (!ContainsIgnoringAsciiCase(cached->second, word)) return false;
  }
  return !words_.empty();
}

// A new EntryFilter is built on each call, so nothing is cached between calls.
bool EntryMatchesFilter(const TGTREntry& row, const QString& filter) { return EntryFilter(filter).Matches(row); }

QString VSTGetText(const TGTREntry& row, int column) {
  switch (column) {
    case kColumnIndex:
      return QString::number(row.Index);
    case kColumnName:
      return QString::fromLocal8Bit(row.Name.data(), static_cast<qsizetype>(row.Name.size()));
    case kColumnType:
      return QString::fromStdString(EntryTypeName(row.TypeCode));
    case kColumnUncompressedSize:
      return QString::number(row.UncompressedSize);
    case kColumnCompressedSize:
      return QString::number(row.CompressedSize);
    case kColumnCompression:
      // Empty when CompressionPercent gives no value; otherwise two decimals with the locale's
      // separator.
      if (const auto percent = CompressionPercent(row)) return QLocale().toString(static_cast<double>(*percent), 'f', 2);
      return {};
    default:
      return {};
  }
}

int VSTCompareNodes(const TGTREntry& row1, const TGTREntry& row2, int column) {
  switch (column) {
    case kColumnName:
      return CompareIgnoringAsciiCase(row1.Name.view(), row2.Name.view());
    case kColumnType:
      // Equal values give -1, never 0. Ascending merges therefore keep ties in place, but
      // descending merges put the right element of a tie first: two rows both of size 100 at
      // positions 0 and 1 come out as 1, 0.
      return row1.TypeCode > row2.TypeCode ? 1 : -1;
    case kColumnUncompressedSize:
      return row1.UncompressedSize > row2.UncompressedSize ? 1 : -1;
    case kColumnCompressedSize:
      return row1.CompressedSize > row2.CompressedSize ? 1 : -1;
    case kColumnCompression:
    {
      const auto percent1 = CompressionPercent(row1), percent2 = CompressionPercent(row2);
      // A row without a percentage compares equal to any other row.
      if (!percent1 || !percent2) return 0;
      return *percent1 > *percent2 ? 1 : -1;
    }
    default:
      return 0;
  }
}

// Three shades cycle by display position: positions 0, 3 and 6 are white, and 1 and 4 are light
// grey.
QColor VSTStripeColour(int position) {
  switch (position % 3) {
    case 0:
      return QColor(255, 255, 255);
    case 1:
      return QColor(240, 240, 240);
    default:
      return QColor(224, 224, 224);
  }
}

void MergeSortRows(std::vector<int>& order, const std::function<int(int, int)>& compare, TSortDirection direction) {
  std::vector<int> scratch(order.size());
  MergeSortRange(order, scratch, 0, order.size(), compare, direction == TSortDirection::sdAscending);
}

// ---------------------------------------------------------------------------------------------

void EntryListModel::FillEntryList(const std::vector<TGTREntry>& entries) {
  // A model reset reapplies the filter to the new rows but not the sort; callers sort afterwards,
  // as OpenArchive does.
  beginResetModel();
  rows_ = entries;
  ApplyFilter();
  endResetModel();
  // Emitted after every change to the rows or the filter so the filter box's count stays current.
  emit VisibleRowsChanged();
}

void EntryListModel::ClearEntryList() {
  beginResetModel();
  rows_.clear();
  visible_.clear();
  endResetModel();
  emit VisibleRowsChanged();
}

int EntryListModel::PositionOfSource(int source) const {
  // Binary search works because `visible_` is kept ascending; -1 means the row is hidden or out of
  // range.
  const auto found = std::lower_bound(visible_.begin(), visible_.end(), static_cast<std::size_t>(source));
  if (found == visible_.end() || *found != static_cast<std::size_t>(source)) return -1;
  return static_cast<int>(found - visible_.begin());
}

void EntryListModel::RemoveSourceRow(int source) {
  // Out-of-range sources are ignored.
  if (source < 0 || source >= static_cast<int>(rows_.size())) return;
  const int position = PositionOfSource(source);
  // A hidden row is removed from `rows_` without row-removal notifications, since the view never
  // showed it.
  if (position >= 0) {
    beginRemoveRows({}, position, position);
    visible_.erase(visible_.begin() + position);
  }
  rows_.erase(rows_.begin() + source);
  // Indices above the removed one shift down by one so they keep pointing at the same entries, and
  // `visible_` stays ascending. For example, {1, 4, 7} with source 4 removed becomes {1, 6}.
  for (std::size_t& index : visible_) {
    if (index > static_cast<std::size_t>(source)) --index;
  }
  // Ended only after the indices have shifted, so views that react see a consistent model.
  if (position >= 0) endRemoveRows();
  emit VisibleRowsChanged();
}

void EntryListModel::SetFilter(const QString& filter) {
  // Identical text skips the reset and keeps the selection; text differing only in spaces still
  // resets.
  if (filter == filter_) return;
  beginResetModel();
  filter_ = filter;
  ApplyFilter();
  endResetModel();
  emit VisibleRowsChanged();
}

void EntryListModel::ApplyFilter() {
  visible_.clear();
  visible_.reserve(rows_.size());
  const EntryFilter filter(filter_);
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (filter.Matches(rows_[i])) visible_.push_back(i);
  }
}

void EntryListModel::SortTree(int column, TSortDirection direction) {
  // With fewer than two rows, any order is already sorted.
  if (rows_.size() < 2) return;
  // A layout change rather than a reset keeps the selection and the current index through
  // persistent indexes.
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  // All rows are sorted, hidden ones too, so they are already in place when the filter is cleared.
  std::vector<int> order(rows_.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  MergeSortRows(
      order,
      [this, column](int a, int b) {
        return VSTCompareNodes(rows_[static_cast<std::size_t>(a)], rows_[static_cast<std::size_t>(b)], column);
      },
      direction);
  std::vector<TGTREntry> sorted;
  sorted.reserve(rows_.size());
  std::vector<int> newPosition(rows_.size());
  for (std::size_t pos = 0; pos < order.size(); ++pos) {
    sorted.push_back(rows_[static_cast<std::size_t>(order[pos])]);
    // `newPosition` maps each old source index to its index after the sort.
    newPosition[static_cast<std::size_t>(order[pos])] = static_cast<int>(pos);
  }
  // Where each shown row lands among the shown rows after the sort.
  std::vector<std::size_t> oldVisible = std::move(visible_);
  // Old display positions are translated in steps: old display position to old source through
  // `oldVisible`, then to new source through `newPosition`, then to new display position through
  // `shownAt`.
  rows_ = std::move(sorted);
  ApplyFilter();
  // Hidden rows stay at -1; since the filter is unchanged, every row shown before is shown again.
  std::vector<int> shownAt(rows_.size(), -1);
  for (std::size_t pos = 0; pos < visible_.size(); ++pos) shownAt[visible_[pos]] = static_cast<int>(pos);
  const QModelIndexList from = persistentIndexList();
  QModelIndexList to;
  to.reserve(from.size());
  for (const QModelIndex& index : from) {
    // For example, with old `visible_` {0, 2}, row 1 is source 2. If the sort moves source 2 to
    // index 0 and index 0 is shown first, the persistent index moves to row 0.
    const std::size_t row = oldVisible[static_cast<std::size_t>(index.row())];
    to.append(this->index(shownAt[static_cast<std::size_t>(newPosition[row])], index.column()));
  }
  changePersistentIndexList(from, to);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int EntryListModel::rowCount(const QModelIndex& parent) const {
  // A flat list: no item has children.
  return parent.isValid() ? 0 : static_cast<int>(visible_.size());
}

int EntryListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant EntryListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(visible_.size())) return {};
  switch (role) {
    case Qt::DisplayRole:
      return VSTGetText(Row(index.row()), index.column());
    case Qt::TextAlignmentRole:
      // Columns from kColumnUncompressedSize on, the numeric ones, are right-aligned, which relies
      // on the column order.
      return QVariant::fromValue(Qt::AlignVCenter |
                                 (index.column() >= kColumnUncompressedSize ? Qt::AlignRight : Qt::AlignLeft));
    case Qt::BackgroundRole:
      // Stripes follow the display position, so they stay regular under filtering.
      return VSTStripeColour(index.row());
    default:
      return {};
  }
}

QVariant EntryListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) return {};
  if (role == Qt::DisplayRole) return QString(kCaptions[section]);
  if (role == Qt::TextAlignmentRole) {
    return QVariant::fromValue(Qt::AlignVCenter | (section >= kColumnUncompressedSize ? Qt::AlignRight : Qt::AlignLeft));
  }
  return {};
}

// ---------------------------------------------------------------------------------------------

namespace {

// The text's line in a row: pixel rows above the baseline (ascent) and from it down
// (descent). The font's own figures, widened where glyphs reach beyond them: DejaVu
// Sans's underscore, at some sizes, lies a pixel below the descent the font declares.
struct TextLine {
  int ascent;
  int descent;
};

TextLine LineFor(const QFontMetrics& metrics) {
  // A tight box around glyphs that reach high or low gives their real ink extents. Its top is
  // negative above the baseline, and its bottom is inclusive, hence the +1.
  static const QString reaching = QString::fromUtf8("_gjpqy,;()[]{}|@$Q\u00c0\u00c5\u00c9\u00d6bdfhklt");
  const QRect ink = metrics.tightBoundingRect(reaching);
  return {std::max(metrics.ascent(), -ink.top()), std::max(metrics.descent(), ink.bottom() + 1)};
}

}  // namespace

int EntryListRowHeight(const QFontMetrics& metrics) {
  const TextLine line = LineFor(metrics);
  // For example, ascent 11 and descent 3 give a row 16 pixels high.
  return line.ascent + line.descent + 1 + 1;  // the line, a pixel of padding, the grid line
}

int EntryListBaseline(const QFontMetrics& metrics) { return LineFor(metrics).ascent; }

void EntryListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  painter->save();
  // Selection is highlighted only while the list has focus; unfocused selected rows are painted as
  // plain stripes, which is why focus changes repaint the viewport.
  const bool selected = (option.state & QStyle::State_Selected) && view_->hasFocus();
  painter->fillRect(option.rect, selected ? option.palette.color(QPalette::Active, QPalette::Highlight)
                                          : VSTStripeColour(index.row()));
  painter->setPen(selected ? option.palette.color(QPalette::Active, QPalette::HighlightedText) : QColor(Qt::black));
  // The text on a baseline of its own rather than centred, so that the bottom of its
  // line lands on the row's padding pixel, never under the grid line.
  const QRect textRect = option.rect.adjusted(3, 0, -3, -1);
  const auto alignment = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
  const QString text = option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight, textRect.width());
  // The text is elided first and then measured. Right-aligned text ends at `right() + 1` because
  // QRect's `right()` is inclusive.
  const int x = (alignment & Qt::AlignRight) ? textRect.right() + 1 - option.fontMetrics.horizontalAdvance(text)
                                             : textRect.left();
  // The baseline lies at the row's top plus the line's ascent.
  painter->drawText(QPoint(x, option.rect.top() + EntryListBaseline(option.fontMetrics)), text);
  painter->setPen(kButtonShadowColour);
  // The right and bottom edges of each cell form the grid in the button shadow colour.
  painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
  painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
  painter->restore();
}

QSize EntryListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // The height comes from the font and the width from the default delegate.
  return {QStyledItemDelegate::sizeHint(option, index).width(), EntryListRowHeight(option.fontMetrics)};
}

// ---------------------------------------------------------------------------------------------

TEntryList::TEntryList(QWidget* parent) : QTreeView(parent), model_(new EntryListModel(this)) {
  setObjectName("VST");
  setModel(model_);
  setItemDelegate(new EntryListDelegate(this));
  setRootIsDecorated(false);
  setItemsExpandable(false);
  // All rows share one height, computed by EntryListRowHeight.
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Files are dropped on the list and rows dragged out of it (to a file manager).
  setDragDropMode(QAbstractItemView::DragDrop);
  setDropIndicatorShown(false);
  // The view's own sorting stays off; header clicks reorder the model through VSTHeaderClick.
  setSortingEnabled(false);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  QPalette pal = palette();
  pal.setColor(QPalette::Base, kAppWorkspaceColour);
  setPalette(pal);

  QHeaderView* h = header();
  h->setSectionsMovable(true);
  h->setFirstSectionMovable(false);
  h->setSectionsClickable(true);
  // Fixed sections: the widths come only from SetColumnWidths and from resizeSection here.
  h->setSectionResizeMode(QHeaderView::Fixed);
  h->setStretchLastSection(false);
  h->setSortIndicatorShown(true);
  // No sort indicator is shown until the first header click.
  h->setSortIndicator(-1, Qt::AscendingOrder);
  h->setFixedHeight(18);
  // The classic list's captions were drawn in a narrow bitmap font; a slightly
  // condensed face keeps "Uncompressed Size" whole in its fixed column.
  QFont captions = h->font();
  captions.setStretch(QFont::SemiCondensed);
  h->setFont(captions);
  QPalette hp = h->palette();
  hp.setColor(QPalette::Button, kButtonShadowColour);
  h->setPalette(hp);
  h->resizeSection(kColumnIndex, kIndexColumnWidth);
  // The Index column is hidden but keeps its width, which SetColumnWidths subtracts.
  setColumnHidden(kColumnIndex, true);
  connect(h, &QHeaderView::sectionClicked, this, &TEntryList::VSTHeaderClick);
}

void TEntryList::VSTHeaderClick(int column) {
  // Clicking the sorted column toggles its direction; clicking another column keeps the current
  // direction. For example, Name ascending, then a click on Type gives Type ascending, and a
  // second click gives Type descending.
  if (column == sortColumn_) {
    sortDirection_ = sortDirection_ == TSortDirection::sdAscending ? TSortDirection::sdDescending
                                                                   : TSortDirection::sdAscending;
  } else {
    sortColumn_ = column;
  }
  header()->setSortIndicator(sortColumn_, sortDirection_ == TSortDirection::sdAscending ? Qt::AscendingOrder
                                                                                         : Qt::DescendingOrder);
  SortTree(sortColumn_, sortDirection_);
}

void TEntryList::SetFilter(const QString& filter) {
  std::vector<int> selected;
  // Selection and focus are saved as source indices because the model reset clears them.
  for (const int position : SelectedPositions()) selected.push_back(model_->SourceRow(position));
  const int focused = FocusedPosition() >= 0 ? model_->SourceRow(FocusedPosition()) : -1;
  model_->SetFilter(filter);
  // Selected rows stay in display order, so runs of them become one range each.
  QItemSelection selection;
  // Starting `last` at -2 means the first position can never look contiguous. For example,
  // positions 2, 3, 4 and 7 give the ranges 2–4 and 7.
  int first = -1, last = -2;
  const auto flush = [&] {
    if (first >= 0) selection.select(model_->index(first, 0), model_->index(last, kColumnCount - 1));
  };
  for (const int source : selected) {
    const int position = model_->PositionOfSource(source);
    if (position < 0) continue;
    if (position != last + 1) {
      flush();
      first = position;
    }
    last = position;
  }
  flush();
  // When no previously selected row is still visible, the selection is left as the reset left it.
  if (!selection.isEmpty()) selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  const int current = focused >= 0 ? model_->PositionOfSource(focused) : -1;
  if (current >= 0) {
    const QModelIndex index = model_->index(current, kColumnName);
    // NoUpdate moves the current index without changing the selection.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    scrollTo(index);
  }
}

void TEntryList::SelectAndFocus(int position) {
  // Out-of-range positions, including any position in an empty list, are ignored.
  if (position < 0 || position >= model_->rowCount()) return;
  const QModelIndex index = model_->index(position, kColumnName);
  selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  scrollTo(index);
}

std::vector<int> TEntryList::SelectedPositions() const {
  std::vector<int> positions;
  for (const QModelIndex& index : selectionModel()->selectedRows()) positions.push_back(index.row());
  // Returned in ascending display order, which SetFilter and TBFileRemoveClick rely on.
  std::sort(positions.begin(), positions.end());
  return positions;
}

int TEntryList::FocusedPosition() const {
  const QModelIndex current = selectionModel()->currentIndex();
  return current.isValid() ? current.row() : -1;
}

void TEntryList::SetColumnWidths(int listWidth) {
  // Whole-number arithmetic, so that the widths are rounded toward zero exactly.
  const int w = listWidth - kIndexColumnWidth;
  header()->resizeSection(kColumnName, w * 35 / 100);
  header()->resizeSection(kColumnType, w * 20 / 100);
  header()->resizeSection(kColumnUncompressedSize, w * 15 / 100);
  header()->resizeSection(kColumnCompressedSize, w * 15 / 100);
  header()->resizeSection(kColumnCompression, w * 15 / 100);
}

void TEntryList::keyReleaseEvent(QKeyEvent* event) {
  // Emitted after the base handling, so listeners see the new current row.
  QTreeView::keyReleaseEvent(event);
  emit KeyReleased();
}

namespace {

// The local files among the URLs of `data`.
QStringList DroppedFiles(const QMimeData* data) {
  QStringList files;
  if (data == nullptr || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls()) {
    // Only existing regular files are kept; folders and non-local URLs are dropped.
    if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile()) files << url.toLocalFile();
  }
  return files;
}

}  // namespace

void TEntryList::startDrag(Qt::DropActions) {
  // The default drag is replaced: the data comes from the hook, and with no hook or null data no
  // drag starts.
  QMimeData* data = DragOutData ? DragOutData() : nullptr;
  if (data == nullptr) return;
  auto* drag = new QDrag(this);
  drag->setMimeData(data);
  // Only a copy is offered to the drop target.
  drag->exec(Qt::CopyAction, Qt::CopyAction);
}

void TEntryList::dragEnterEvent(QDragEnterEvent* event) {
  // Rows of this list dropped back on it are not imported again.
  if (event->source() != this && !DroppedFiles(event->mimeData()).isEmpty()) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void TEntryList::dragMoveEvent(QDragMoveEvent* event) {
  // Each move event must be accepted as well, or the drop is refused partway through the drag.
  if (event->source() != this && !DroppedFiles(event->mimeData()).isEmpty()) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void TEntryList::dropEvent(QDropEvent* event) {
  // A drop that comes from this list itself yields no files and is ignored.
  const QStringList files = event->source() == this ? QStringList() : DroppedFiles(event->mimeData());
  if (files.isEmpty()) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
  emit FilesDropped(files);
}

void TEntryList::focusInEvent(QFocusEvent* event) {
  QTreeView::focusInEvent(event);
  // Repaints so that selected rows change between the highlight and plain stripes, as the delegate
  // decides by focus.
  viewport()->update();
}

void TEntryList::focusOutEvent(QFocusEvent* event) {
  QTreeView::focusOutEvent(event);
  viewport()->update();
}

}  // namespace arvenor
