#include "ui/about_box.h"

#include <QGuiApplication>
#include <algorithm>
#include <QScreen>

namespace arvenor {

namespace {

QLabel* MakeLabel(QWidget* parent, const char* name, int x, int y, int width, int height) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setGeometry(x, y, width, height);
  return label;
}

}  // namespace

TFArvenorAbout::TFArvenorAbout(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setObjectName("FArvenorAbout");
  setModal(true);
  setFixedSize(292, 173);
  setFont(QFont("MS Sans Serif", 8));

  // The labels are a little taller than designed where the font substituted for
  // "MS Sans Serif" needs it, so that no text is cut.
  const int lineHeight = std::max(13, fontMetrics().height());
  LApplicationName = MakeLabel(this, "LApplicationName", 24, 24, 103, lineHeight);
  QFont bold = font();
  bold.setBold(true);
  LApplicationName->setFont(bold);
  LApplicationVersion = MakeLabel(this, "LApplicationVersion", 24, 48, 93, lineHeight);
  LAppAuthor = MakeLabel(this, "LAppAuthor", 24, 72, 56, lineHeight);
  LAppThanks = MakeLabel(this, "LAppThanks", 24, 96, 61, lineHeight);
  BClose = new QPushButton("Close", this);
  BClose->setObjectName("BClose");
  BClose->setGeometry(212, 144, 75, 21);
  BClose->setDefault(true);
  connect(BClose, &QPushButton::clicked, this, &QDialog::accept);

  FormCreate();
}

void TFArvenorAbout::FormCreate() {
  setWindowTitle("About Arvenor");
  LApplicationName->setText("Arvenor");
  LApplicationVersion->setText("Version 0.35");
  LAppAuthor->setText(QString());
  LAppThanks->setText("September 8th, 2004");
  // Auto-sized labels: each at least as wide as its text.
  for (QLabel* label : {LApplicationName, LApplicationVersion, LAppAuthor, LAppThanks}) {
    if (!label->text().isEmpty()) label->resize(std::max(label->width(), label->sizeHint().width()), label->height());
  }
}

void TFArvenorAbout::showEvent(QShowEvent* event) {
  // Centred on the screen, not on the window that owns it.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
  QDialog::showEvent(event);
}

}  // namespace arvenor
