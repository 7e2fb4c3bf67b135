// The entry list: cell texts, row comparison, the merge sort's tie-breaks, header
// clicks, stripes, selection across sorts and rows tall enough for their text.
#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QLocale>
#include <QtTest>

#include "archive/entry_types.h"
#include "ui/entry_list.h"

using namespace arvenor;

namespace {

// Builds an entry with just the fields the list shows. The index feeds the index column, and type
// defaults to DDS so most rows share a type.
TGTREntry Row(const char* name, std::int32_t uncompressed, std::int32_t compressed, std::int32_t type = kTypeDDS,
              std::int32_t index = 0) {
  TGTREntry e;
  e.Name = name;
  e.UncompressedSize = uncompressed;
  e.CompressedSize = compressed;
  e.TypeCode = type;
  e.Index = index;
  return e;
}

// The font the main window gives its controls: the application's face at 8 points.
QFont DesignFont(int pointSize = 8) {
  // The application's own face is kept, and only the size changes, so the row-height tests follow
  // the platform font.
  QFont font = QApplication::font();
  font.setPointSize(pointSize);
  return font;
}

// Reads names in model row order, which is the display order after a sort.
QStringList Names(const EntryListModel& model) {
  QStringList names;
  for (int i = 0; i < model.rowCount(); ++i) names << model.Row(i).Name.str().c_str();
  return names;
}

}  // namespace

// These declarations let QTest data columns carry single entries and whole entry vectors.
Q_DECLARE_METATYPE(TGTREntry)
Q_DECLARE_METATYPE(std::vector<TGTREntry>)

class EntryListTest : public QObject {
  Q_OBJECT

 private slots:
  // The C locale fixes number formatting, so sizes show no grouping ("1234567") and ratios use '.'
  // ("100.00").
  void initTestCase() { QLocale::setDefault(QLocale::c()); }

  // The compression text is compressed over uncompressed as a percentage with two decimals. For
  // example, 100 of 300 gives "33.33" and 16 of 8 gives "200.00". An uncompressed size of zero or
  // below gives empty text instead of a division.
  void cellTexts_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("uncompressed");
    QTest::addColumn<int>("compressed");
    QTest::addColumn<QString>("text");
    QTest::newRow("index") << kColumnIndex << 10 << 5 << "7";
    QTest::newRow("name as stored") << kColumnName << 10 << 5 << "Tex.dds";
    QTest::newRow("type") << kColumnType << 10 << 5 << QString::fromStdString(EntryTypeName(kTypeDDS));
    QTest::newRow("uncompressed, no grouping") << kColumnUncompressedSize << 1234567 << 5 << "1234567";
    QTest::newRow("compressed") << kColumnCompressedSize << 10 << 5 << "5";
    QTest::newRow("stored") << kColumnCompression << 10 << 10 << "100.00";
    QTest::newRow("a third") << kColumnCompression << 300 << 100 << "33.33";
    QTest::newRow("expanded") << kColumnCompression << 8 << 16 << "200.00";
    QTest::newRow("empty entry") << kColumnCompression << 0 << 8 << "";
    QTest::newRow("negative size") << kColumnCompression << -4 << 8 << "";
  }
  void cellTexts() {
    QFETCH(int, column);
    QFETCH(int, uncompressed);
    QFETCH(int, compressed);
    QFETCH(QString, text);
    // The index 7 passed here is what the index column shows.
    QCOMPARE(VSTGetText(Row("Tex.dds", uncompressed, compressed, kTypeDDS, 7), column), text);
  }

  // Only the sign of the result is checked. Names compare case-blind byte by byte after
  // upper-casing: "a_b" beats "aab" because '_' is above 'A', and "[" beats "a" because 'a' counts
  // as 'A'. Numeric columns return -1, not 0, for equal values. An empty entry's ratio and the
  // index column compare as 0.
  void compareNodes_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<TGTREntry>("row1");
    QTest::addColumn<TGTREntry>("row2");
    QTest::addColumn<int>("sign");
    QTest::newRow("index is never ordered") << kColumnIndex << Row("a", 1, 1, 1, 0) << Row("b", 1, 1, 1, 5) << 0;
    QTest::newRow("names ignore case") << kColumnName << Row("abc.dds", 1, 1) << Row("ABC.DDS", 1, 1) << 0;
    QTest::newRow("names by byte") << kColumnName << Row("a_b", 1, 1) << Row("aab", 1, 1) << 1;  // '_' > 'A'
    QTest::newRow("letters as upper case") << kColumnName << Row("[", 1, 1) << Row("a", 1, 1) << 1;
    QTest::newRow("prefix first") << kColumnName << Row("AB", 1, 1) << Row("ABC", 1, 1) << -1;
    QTest::newRow("type greater") << kColumnType << Row("a", 1, 1, 23) << Row("b", 1, 1, 17) << 1;
    QTest::newRow("type equal") << kColumnType << Row("a", 1, 1, 17) << Row("b", 1, 1, 17) << -1;
    QTest::newRow("type signed") << kColumnType << Row("a", 1, 1, -1) << Row("b", 1, 1, 17) << -1;
    QTest::newRow("uncompressed equal") << kColumnUncompressedSize << Row("a", 5, 1) << Row("b", 5, 1) << -1;
    QTest::newRow("compressed greater") << kColumnCompressedSize << Row("a", 5, 9) << Row("b", 5, 1) << 1;
    QTest::newRow("ratio greater") << kColumnCompression << Row("a", 10, 5) << Row("b", 10, 3) << 1;
    // 5 of 10 and 10 of 20 are both 50%, and the tie gives -1 like other numeric ties.
    QTest::newRow("ratio equal") << kColumnCompression << Row("a", 10, 5) << Row("b", 20, 10) << -1;
    QTest::newRow("ratio with empty") << kColumnCompression << Row("a", 0, 5) << Row("b", 20, 10) << 0;
  }
  void compareNodes() {
    QFETCH(int, column);
    QFETCH(TGTREntry, row1);
    QFETCH(TGTREntry, row2);
    QFETCH(int, sign);
    const int result = VSTCompareNodes(row1, row2, column);
    // The result is reduced to -1, 0 or 1, since only its sign is specified.
    QCOMPARE((result > 0) - (result < 0), sign);
  }

  // Each row gives entries in fill order, a sort column, a direction and the expected display
  // order. Ties show the merge sort's behaviour: equal names, which compare 0, keep fill order
  // both ways. Equal numbers, which compare -1, keep fill order ascending and come out reversed
  // descending.
  void sortTieBreaks_data() {
    QTest::addColumn<std::vector<TGTREntry>>("rows");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QStringList>("expected");
    // Z has no uncompressed size, so it compares equal to P and Q. P's ratio of 50 is above Q's
    // 30, yet the expected order leaves P, Z, Q unchanged.
    const std::vector<TGTREntry> pzq = {Row("P", 10, 5), Row("Z", 0, 8), Row("Q", 10, 3)};
    QTest::newRow("empty entry compares equal to all") << pzq << kColumnCompression << false
                                                       << QStringList{"P", "Z", "Q"};
    const std::vector<TGTREntry> equal = {Row("first", 9, 4), Row("second", 7, 4), Row("third", 8, 4)};
    QTest::newRow("equal sizes ascending keep order") << equal << kColumnCompressedSize << false
                                                      << QStringList{"first", "second", "third"};
    QTest::newRow("equal sizes descending reverse") << equal << kColumnCompressedSize << true
                                                    << QStringList{"third", "second", "first"};
    const std::vector<TGTREntry> names = {Row("abc.dds", 1, 1), Row("b.tga", 1, 1), Row("ABC.DDS", 1, 1)};
    QTest::newRow("equal names ascending keep order") << names << kColumnName << false
                                                      << QStringList{"abc.dds", "ABC.DDS", "b.tga"};
    QTest::newRow("equal names descending keep order") << names << kColumnName << true
                                                       << QStringList{"b.tga", "abc.dds", "ABC.DDS"};
    // a and c are unique, and b and d tie at 10. Ascending keeps b before d, while descending
    // gives d before b.
    const std::vector<TGTREntry> sizes = {Row("a", 30, 1), Row("b", 10, 1), Row("c", 20, 1), Row("d", 10, 1),
                                          Row("e", 40, 1)};
    QTest::newRow("sizes ascending") << sizes << kColumnUncompressedSize << false
                                     << QStringList{"b", "d", "c", "a", "e"};
    QTest::newRow("sizes descending") << sizes << kColumnUncompressedSize << true
                                      << QStringList{"e", "a", "c", "d", "b"};
  }
  void sortTieBreaks() {
    QFETCH(std::vector<TGTREntry>, rows);
    QFETCH(int, column);
    QFETCH(bool, descending);
    QFETCH(QStringList, expected);
    EntryListModel model;
    model.FillEntryList(rows);
    // SortTree sorts the model's rows in place, so Names reads the new order straight back.
    model.SortTree(column, descending ? TSortDirection::sdDescending : TSortDirection::sdAscending);
    QCOMPARE(Names(model), expected);
  }

  // The first click on a column sorts ascending, and a second click on the same column turns it
  // descending. A click on another column keeps the current direction. No sort column (-1) is set
  // until the first click.
  void headerClicks() {
    TEntryList list;
    list.FillEntryList({Row("b.gmt", 1, 1, kTypeGMT), Row("a.dds", 1, 1, kTypeDDS), Row("c.tga", 1, 1, kTypeTGA)});
    QCOMPARE(list.SortColumn(), -1);
    QCOMPARE(list.header()->sortIndicatorSection(), -1);

    list.VSTHeaderClick(kColumnName);
    QCOMPARE(Names(*list.Model()), (QStringList{"a.dds", "b.gmt", "c.tga"}));
    QCOMPARE(list.header()->sortIndicatorSection(), kColumnName);
    QCOMPARE(list.header()->sortIndicatorOrder(), Qt::AscendingOrder);

    list.VSTHeaderClick(kColumnName);
    QCOMPARE(Names(*list.Model()), (QStringList{"c.tga", "b.gmt", "a.dds"}));
    QCOMPARE(list.header()->sortIndicatorOrder(), Qt::DescendingOrder);

    list.VSTHeaderClick(kColumnType);  // GMT 17 < TGA 20 < DDS 23, still descending
    QCOMPARE(Names(*list.Model()), (QStringList{"a.dds", "c.tga", "b.gmt"}));
    QCOMPARE(list.header()->sortIndicatorSection(), kColumnType);
    QCOMPARE(list.header()->sortIndicatorOrder(), Qt::DescendingOrder);

    // A sort by the program (after opening) leaves the header's state alone.
    list.SortTree(kColumnName, list.SortDirection());
    QCOMPARE(list.header()->sortIndicatorSection(), kColumnType);
  }

  // The click is a real mouse press on the header. Sorting on the view is disabled, as
  // columnsAndSettings checks, so the reorder can come only from the list's own header handling.
  void realHeaderClickRunsOwnSort() {
    TEntryList list;
    list.resize(744, 158);
    list.SetColumnWidths(744);
    list.FillEntryList({Row("b", 1, 1), Row("a", 1, 1)});
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    const QHeaderView* h = list.header();
    // The point is taken from the section's viewport position rather than a fixed x, since the
    // index column is hidden and sections can move.
    const QPoint centre(h->sectionViewportPosition(kColumnName) + h->sectionSize(kColumnName) / 2, h->height() / 2);
    QTest::mouseClick(list.header()->viewport(), Qt::LeftButton, {}, centre);
    QCOMPARE(Names(*list.Model()), (QStringList{"a", "b"}));
    QTest::mouseClick(list.header()->viewport(), Qt::LeftButton, {}, centre);
    QCOMPARE(Names(*list.Model()), (QStringList{"b", "a"}));
    QCOMPARE(h->sortIndicatorOrder(), Qt::DescendingOrder);
  }

  // Filling f..a and sorting by name reverses the fill order. Each row's painted colour and its
  // BackgroundRole then depend on display position in a cycle of three. For example, position 4 is
  // 4 % 3 = 1, so it gets (240, 240, 240).
  void stripesFollowDisplayPosition() {
    TEntryList list;
    list.resize(744, 200);
    list.SetColumnWidths(744);
    std::vector<TGTREntry> rows;
    // The names are single letters from 'f' down to 'a', built as one-byte arrays.
    for (int i = 0; i < 6; ++i) rows.push_back(Row(QByteArray(1, static_cast<char>('f' - i)).constData(), i + 1, 1));
    list.FillEntryList(rows);
    list.VSTHeaderClick(kColumnName);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    // The viewport is grabbed after exposure, so the pixels are the ones actually painted.
    const QImage picture = list.viewport()->grab().toImage();
    const QColor expected[3] = {QColor(255, 255, 255), QColor(240, 240, 240), QColor(224, 224, 224)};
    for (int position = 0; position < 6; ++position) {
      const QRect cell = list.visualRect(list.Model()->index(position, kColumnUncompressedSize));
      // A point inside the cell, clear of its text and grid lines.
      const QColor painted = picture.pixelColor(cell.left() + 2, cell.center().y());
      QCOMPARE(painted, expected[position % 3]);
      QCOMPARE(list.Model()->data(list.Model()->index(position, kColumnName), Qt::BackgroundRole).value<QColor>(),
               expected[position % 3]);
    }
  }

  void columnsAndSettings() {
    TEntryList list;
    list.SetColumnWidths(744);
    const QHeaderView* h = list.header();
    // The index column is hidden, and the five visible columns get fixed widths for a 744-pixel
    // list.
    QVERIFY(list.isColumnHidden(kColumnIndex));
    const int widths[] = {252, 144, 108, 108, 108};
    // widths[c - 1] makes the first width belong to kColumnName, so the loop relies on kColumnName
    // being one above the index column.
    for (int c = kColumnName; c <= kColumnCompression; ++c) QCOMPARE(h->sectionSize(c), widths[c - 1]);
    QCOMPARE(h->sectionResizeMode(kColumnName), QHeaderView::Fixed);
    QVERIFY(h->sectionsMovable());
    QCOMPARE(list.selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(list.selectionBehavior(), QAbstractItemView::SelectRows);
    // View sorting stays off, so only the list's own header handling or SortTree reorders rows.
    QVERIFY(!list.isSortingEnabled());
  }

  // Underscores and descenders sit at the very bottom of a font's line: rows shorter
  // than the line plus the grid line hide them (issue 10).
  void rowsHoldTheWholeLineAboveTheGridLine_data() {
    QTest::addColumn<int>("pointSize");
    QTest::newRow("8 pt, as in the main window") << 8;
    QTest::newRow("9 pt") << 9;
    QTest::newRow("11 pt") << 11;
    QTest::newRow("14 pt") << 14;
  }
  // For each font size, the test checks the computed row height and baseline against the font
  // metrics. It then checks that every cell is that tall and that each cell's text ink fits
  // between the row top and the padding above the grid line.
  void rowsHoldTheWholeLineAboveTheGridLine() {
    QFETCH(int, pointSize);
    TEntryList list;
    list.setFont(DesignFont(pointSize));
    // The columns of the narrowest main window (720 pixels).
    list.resize(720, 200);
    list.SetColumnWidths(720);
    // The large sizes give the size and ratio columns their widest texts, and the name carries
    // underscores and descenders.
    list.FillEntryList({Row("A_g_j.TGA", 123456, 65432, kTypeGMT), Row("B_TWO.DDS", 10, 3, 0x2000)});
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    const QFontMetrics metrics(list.font());
    const int height = EntryListRowHeight(metrics);
    const int baseline = EntryListBaseline(metrics);
    // At least the font's line, a pixel of padding and the grid line.
    QVERIFY(height >= metrics.ascent() + metrics.descent() + 1 + 1);
    QVERIFY(baseline >= metrics.ascent());
    // Below the baseline the row must hold the descent, one pixel of padding and the grid line.
    QVERIFY(height - baseline >= metrics.descent() + 1 + 1);
    for (int position = 0; position < 2; ++position) {
      for (int column = kColumnName; column <= kColumnCompression; ++column) {
        const QModelIndex index = list.Model()->index(position, column);
        const QRect cell = list.visualRect(index);
        QCOMPARE(cell.height(), height);
        // Every column's text whole: its ink, on the row's baseline, lies between the
        // row's top and the padding pixel above the grid line; in the main window's
        // font it is not cut short either.
        const QString text = index.data().toString();
        const QRect ink = metrics.tightBoundingRect(text);
        // ink.top() is negative above the baseline, so adding it to the baseline gives the ink's
        // top row within the cell, which must not be above row 0.
        QVERIFY2(baseline + ink.top() >= 0, qPrintable(text));
        // Keeping the ink below height - 2 leaves the padding pixel and the grid line clear.
        QVERIFY2(baseline + ink.bottom() < height - 2, qPrintable(text));
        if (pointSize == 8) {
          // The text must fit six pixels inside the cell width. This is only required at 8 points,
          // the main window's size.
          QVERIFY2(metrics.horizontalAdvance(text) <= cell.width() - 6, qPrintable(text + " is cut"));
        }
      }
    }
    const QRect underscore = metrics.tightBoundingRect("_");
    // The underscore is checked on its own, since it sits at the very bottom of the line.
    QVERIFY(baseline + underscore.bottom() < height - 2);
    // The header keeps its fixed 18-pixel height, whatever the rows' font.
    QCOMPARE(list.header()->height(), 18);
  }

  // The pixels of a grab: under each underscore of "A_g_j.TGA" a pixel row of the
  // text's colour runs across the glyph, inside the row and above its grid line.
  void underscoresAreDrawnAboveTheGridLine_data() { rowsHoldTheWholeLineAboveTheGridLine_data(); }
  // Five rows put the tested name at position 3. Each underscore is then searched for in the grab
  // as a dark pixel row spanning the middle of its advance.
  void underscoresAreDrawnAboveTheGridLine() {
    QFETCH(int, pointSize);
    TEntryList list;
    list.setFont(DesignFont(pointSize));
    list.resize(744, 200);
    list.SetColumnWidths(744);
    const QString name = "A_g_j.TGA";
    // Position 3: a white row that is not the current row.
    std::vector<TGTREntry> rows(5, Row("FILLER.TGA", 1, 1, kTypeTGA));
    rows[3] = Row(name.toLatin1().constData(), 1, 1, kTypeTGA);
    list.FillEntryList(rows);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    const QImage picture = list.viewport()->grab().toImage();
    const QRect cell = list.visualRect(list.Model()->index(3, kColumnName));
    // The grid line is taken to be the cell's bottom pixel row.
    const int gridLine = cell.bottom();
    const QFontMetrics metrics(list.font());
    // A pixel counts as ink when its grey level is below 96.
    const auto dark = [&](int x, int y) { return qGray(picture.pixel(x, y)) < 96; };
    for (qsizetype at = name.indexOf('_'); at >= 0; at = name.indexOf('_', at + 1)) {
      // The middle half of the underscore's advance, clear of its neighbours' ink.
      const int from = cell.left() + 3 + metrics.horizontalAdvance(name.left(at));
      const int to = cell.left() + 3 + metrics.horizontalAdvance(name.left(at + 1));
      // A quarter of the advance is trimmed from each side. For example, from 40 to 48 becomes 42
      // to 46.
      const int left = from + (to - from) / 4, right = to - (to - from) / 4;
      QVERIFY(right > left);
      int bar = -1;
      // The scan runs top to bottom, and later rows overwrite bar, so bar ends as the lowest row
      // that is dark all across.
      for (int y = cell.top(); y <= cell.bottom(); ++y) {
        bool across = true;
        for (int x = left; x < right && across; ++x) across = dark(x, y);
        if (across) bar = y;
      }
      QVERIFY2(bar >= 0, qPrintable(QString("the underscore at %1 is not drawn").arg(at)));
      QVERIFY2(bar < gridLine, qPrintable(QString("the underscore at %1 lies on the grid line").arg(at)));
    }
    // The grid line itself is whole under the row.
    for (int x = cell.left(); x < cell.right(); ++x) QCOMPARE(picture.pixelColor(x, gridLine), kButtonShadowColour);
  }

  // Before the sort, "c" is at position 0. Ascending by name moves it to position 2, and both
  // focus and selection move with it rather than staying at position 0.
  void selectionFollowsRowsThroughSort() {
    TEntryList list;
    list.FillEntryList({Row("c", 3, 1), Row("a", 1, 1), Row("b", 2, 1)});
    list.SelectAndFocus(0);  // "c"
    list.SortTree(kColumnName, TSortDirection::sdAscending);
    QCOMPARE(list.FocusedPosition(), 2);
    QCOMPARE(list.SelectedPositions(), std::vector<int>{2});
    QCOMPARE(list.Model()->Row(2).Name.str(), std::string("c"));
  }
};

// QTEST_MAIN supplies main, creating the application that the widget tests need.
QTEST_MAIN(EntryListTest)
#include "entry_list_test.moc"
