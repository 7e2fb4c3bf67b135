// The about box: its texts, sizes and places, and how the window shows it (Help >
// About and the About tool button) and the user closes it.
#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <QtTest>

#include "ui/about_box.h"
#include "ui/main_window.h"
#include "ui/scripted_dialogs.h"
#include "ui/test_pictures.h"

using namespace arvenor;

class AboutBoxTest : public QObject {
  Q_OBJECT

 private slots:
  // Checks the box's fixed pixel geometry and its texts. The label table covers each label's
  // object name, place and text in one loop.
  void theBoxsTextsSizeAndControls() {
    TFArvenorAbout box;
    QCOMPARE(box.windowTitle(), QString("About Arvenor"));
    QCOMPARE(box.size(), QSize(292, 173));
    QCOMPARE(box.minimumSize(), box.maximumSize());  // not resizable
    QVERIFY(box.windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!(box.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QCOMPARE(box.font().pointSize(), 8);

    struct Expected {
      QLabel* label;
      const char* name;
      QPoint position;
      QString text;
    };
    // LAppAuthor is expected to have empty text, which is why the width check below excuses empty
    // labels.
    for (const Expected& e : {Expected{box.LApplicationName, "LApplicationName", {24, 24}, "Arvenor"},
                              Expected{box.LApplicationVersion, "LApplicationVersion", {24, 48}, "Version 0.35"},
                              Expected{box.LAppAuthor, "LAppAuthor", {24, 72}, ""},
                              Expected{box.LAppThanks, "LAppThanks", {24, 96}, "September 8th, 2004"}}) {
      QCOMPARE(e.label->objectName(), QString(e.name));
      QCOMPARE(e.label->pos(), e.position);
      QCOMPARE(e.label->text(), e.text);
      QVERIFY2(e.label->height() >= 13, e.name);
      // Each text fits its label and stays inside the box.
      QVERIFY2(e.label->width() >= e.label->sizeHint().width() || e.text.isEmpty(), e.name);
      QVERIFY2(e.label->geometry().right() < box.width(), e.name);
    }
    QVERIFY(box.LApplicationName->font().bold());
    QVERIFY(!box.LApplicationVersion->font().bold());
    // The name label is 103 pixels wide unless its bold text's size hint needs more.
    QCOMPARE(box.LApplicationName->size().width(), std::max(103, box.LApplicationName->sizeHint().width()));
    QCOMPARE(box.BClose->text(), QString("Close"));
    QCOMPARE(box.BClose->geometry(), QRect(212, 144, 75, 21));
  }

  // Three ways in and out: the Help menu or the tool button to open it, and the Close button or
  // the title bar to close it.
  void theWindowShowsItAndCloseEndsIt_data() {
    QTest::addColumn<bool>("fromToolButton");
    QTest::addColumn<bool>("byTitleBar");
    QTest::newRow("Help > About, Close") << false << false;
    QTest::newRow("tool button, Close") << true << false;
    QTest::newRow("tool button, title bar") << true << true;
  }
  void theWindowShowsItAndCloseEndsIt() {
    QFETCH(bool, fromToolButton);
    QFETCH(bool, byTitleBar);
    arvenor::test::ScriptedDialogs dialogs;
    TFArvenorMain w(dialogs, nullptr, arvenor::test::TestPictures());
    w.FormCreate({});
    w.show();
    // Made with the window, hidden until asked for.
    QVERIFY(w.FArvenorAbout != nullptr);
    QVERIFY(!w.FArvenorAbout->isVisible());
    QCOMPARE(w.TBAbout->toolTip(), QString("About"));
    const QString title = w.windowTitle();

    bool seen = false;
    QPoint centre;
    // The box is modal, so opening it blocks until it is closed. A zero-delay timer runs inside
    // that modal loop, records what is shown and closes the box, which lets the trigger below
    // return.
    QTimer::singleShot(0, this, [&] {
      auto* box = qobject_cast<TFArvenorAbout*>(QApplication::activeModalWidget());
      QVERIFY(box != nullptr);
      seen = box->isVisible();
      centre = box->geometry().center();
      // Closing it the way the title bar does rejects the dialog, while the Close button accepts
      // it; the result check below tells the two apart.
      if (byTitleBar) {
        box->close();
      } else {
        QTest::mouseClick(box->BClose, Qt::LeftButton);
      }
    });
    if (fromToolButton) {
      QTest::mouseClick(w.TBAbout, Qt::LeftButton);
    } else {
      w.About1->trigger();
    }
    // seen is set only from inside the timer, so it proves the box was visible while it was open.
    QVERIFY(seen);
    QVERIFY(!w.FArvenorAbout->isVisible());
    QCOMPARE(w.FArvenorAbout->result(), byTitleBar ? int(QDialog::Rejected) : int(QDialog::Accepted));
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // Two pixels of slack allow for rounding when the centre is computed.
    QVERIFY2((centre - screenCentre).manhattanLength() <= 2, "the box is not centred on the screen");
    // Nothing else happens.
    QCOMPARE(w.windowTitle(), title);
    QVERIFY(dialogs.infos.empty() && dialogs.errors.empty());
  }
};

// QTEST_MAIN builds the QApplication the widgets need and runs every private slot as a test.
QTEST_MAIN(AboutBoxTest)
#include "about_box_test.moc"
