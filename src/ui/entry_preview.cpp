/*
 * Picks the viewer for the list's focused entry and brings it to the front. VSTClick reads the
 * selection and the focus from the list and maps the entry to a file in the document's work folder
 * through FocusedEntryPath. It chooses the viewer by the name's extension and lets events run once
 * before loading. The calls_ counter, raised at the start of every call, lets a call see that a
 * later one began meanwhile and step aside.
 */
#include "ui/entry_preview.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include "archive/work_folder.h"

namespace arvenor {

EntryPreview::EntryPreview(ArchiveDocument& document, TEntryList* list, ImageViewer& imageViewer,
                           PreviewSurface surface, QObject* parent)
    : QObject(parent), document_(document), list_(list), imageViewer_(imageViewer), surface_(std::move(surface)) {}

QString EntryPreview::FocusedEntryPath() const {
  const int focused = list_->FocusedPosition();
  if (focused < 0) return {};
  const TGTREntry& row = list_->Model()->Row(focused);
  if (!IsPlainFileName(row.Name.view())) return {};
  return QFile::decodeName(QByteArray::fromStdString(document_.WorkFolder() + row.Name.str()));
}

void EntryPreview::VSTClick() {
  const unsigned call = ++calls_;
  if (list_->SelectedPositions().size() > 1) {
    imageViewer_.ShowMultipleSelected();
    surface_.showImagePair();
    if (surface_.clearPaste) surface_.clearPaste();
    return;
  }
  const QString path = FocusedEntryPath();
  if (path.isEmpty() || !QFileInfo(path).isFile()) return;
  const std::string name = list_->Model()->Row(list_->FocusedPosition()).Name.str();

  // A name with no dot gives an empty kind and goes to the image view. The extension is
  // upper-cased first, so "a.gmt" counts as a model and "x.anm" as an animation.
  const std::size_t dot = name.rfind('.');
  const std::string kind = dot == std::string::npos ? std::string() : UpperCaseAscii(name.substr(dot));
  if (kind == ".ANM") {
    surface_.showImagePair();
    return;
  }
  const bool model = kind == ".GMT";
  surface_.TBViewer->setEnabled(!model);
  // The tool bar is drawn in its new state before the load. A click that waits
  // meanwhile shows its own entry; this one then has nothing left to show.
  QCoreApplication::processEvents();
  if (call != calls_) return;
  if (model) {
    if (surface_.showModel) surface_.showModel(path);
    surface_.showModelPair();
  } else {
    imageViewer_.ShowImageEntry(path);
    surface_.showImagePair();
  }
}

}  // namespace arvenor
