/*
 * Builds the filter box and its status-bar count and wires them to the entry list. Each text
 * change goes to the list's SetFilter, the model's VisibleRowsChanged signal refreshes the count,
 * and Ctrl+F and Esc are handled here.
 */
#include "ui/entry_filter_box.h"

#include <QKeyEvent>
#include <QShortcut>
#include <QSizePolicy>

namespace arvenor {

EntryFilterBox::EntryFilterBox(TEntryList* list, QToolBar* toolBar, QStatusBar* statusBar, QWidget* window)
    : QObject(window), list_(list) {
  // Pushes the box to the tool bar's right end.
  auto* spacer = new QWidget(toolBar);
  // The expanding spacer takes up all free width, leaving the box at the right end.
  spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  toolBar->addWidget(spacer);
  edit_ = new QLineEdit(toolBar);
  edit_->setObjectName("EFilter");
  edit_->setPlaceholderText("Filter");
  edit_->setToolTip("Show only the entries whose name matches (* and ? as wildcards) or whose type has these words");
  edit_->setClearButtonEnabled(true);
  edit_->setFixedWidth(180);
  edit_->installEventFilter(this);
  toolBar->addWidget(edit_);

  count_ = new QLabel(statusBar);
  count_->setObjectName("FilterCount");
  count_->hide();
  statusBar->addPermanentWidget(count_);

  // QKeySequence::Find is the platform's find key.
  auto* find = new QShortcut(QKeySequence::Find, window);
  find->setContext(Qt::WindowShortcut);
  connect(find, &QShortcut::activated, this, [this] {
    edit_->setFocus(Qt::ShortcutFocusReason);
    edit_->selectAll();
  });
  // Every keystroke refilters the list.
  connect(edit_, &QLineEdit::textChanged, this, [this](const QString& text) { list_->SetFilter(text); });
  connect(list_->Model(), &EntryListModel::VisibleRowsChanged, this, &EntryFilterBox::ShowCount);
}

QString EntryFilterBox::CountText() const {
  const EntryListModel& model = *list_->Model();
  // A filter of only whitespace counts as none, matching EntryFilter, which trims its text.
  if (model.Filter().trimmed().isEmpty()) return {};
  // For example, "12 of 340 entries": the visible rows against all rows held in the model.
  return QString("%1 of %2 entries").arg(model.rowCount()).arg(model.TotalRows());
}

void EntryFilterBox::ShowCount() {
  const QString text = CountText();
  count_->setText(text);
  count_->setVisible(!text.isEmpty());
}

bool EntryFilterBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edit_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && !edit_->text().isEmpty()) {
    edit_->clear();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace arvenor
