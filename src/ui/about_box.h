// The about box: the program's name, version and date, and a Close button.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>

namespace arvenor {

class TFArvenorAbout : public QDialog {
  Q_OBJECT

 public:
  explicit TFArvenorAbout(QWidget* parent = nullptr);

  QLabel *LApplicationName, *LApplicationVersion, *LAppAuthor, *LAppThanks;
  QPushButton* BClose;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormCreate();
};

}  // namespace arvenor
