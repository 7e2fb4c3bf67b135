// The entry list as the viewer switch: the focused entry is shown whenever the list
// is clicked, a key is released in it, or an archive was opened. Models go to the
// model view with the material panel, animations are not previewed, every other
// entry goes to the image view; several selected rows blank the image view.
#pragma once

#include <QObject>
#include <QToolBar>
#include <functional>

#include "ui/archive_document.h"
#include "ui/entry_list.h"
#include "viewers/image_viewer.h"

namespace arvenor {

// What the dispatch brings to the front, and the model view's part.
struct PreviewSurface {
  QToolBar* TBViewer = nullptr;
  // Brings the image view and then its properties panel to the front.
  std::function<void()> showImagePair;
  // Brings the model view and then the material panel to the front.
  std::function<void()> showModelPair;
  // Loads the model file at the path into the model view and fills the material
  // panel; empty until there is a model view.
  std::function<void(const QString&)> showModel;
  // A multiple selection: copied material properties can no longer be pasted.
  std::function<void()> clearPaste;
};

class EntryPreview : public QObject {
  Q_OBJECT

 public:
  EntryPreview(ArchiveDocument& document, TEntryList* list, ImageViewer& imageViewer, PreviewSurface surface,
               QObject* parent = nullptr);

  // Shows the focused entry, or the multiple-selection state.
  void VSTClick();
  // Any key released in the list.
  void VSTKeyUp() { VSTClick(); }
  // The work-folder path of the focused row's entry; empty when no row is focused
  // or its name is not a plain file name.
  QString FocusedEntryPath() const;

 private:
  ArchiveDocument& document_;
  TEntryList* list_;
  ImageViewer& imageViewer_;
  PreviewSurface surface_;
  // Counts the calls of VSTClick, so a call that lets events run can tell that a
  // later click has shown its own entry meanwhile.
  unsigned calls_ = 0;
};

}  // namespace arvenor
