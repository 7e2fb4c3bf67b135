// PModelProperties: the materials of the model last shown, in a panel beside the
// model view. Every edit changes the document's model at once, field by field; the
// Save button writes the material section back into the model's file in the work
// folder. Copied properties are kept for the whole run and can be pasted onto a
// material of any model.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QString>
#include <QFrame>
#include <QToolButton>
#include <QValidator>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "model/gmt100.h"
#include "ui/archive_document.h"

namespace arvenor {

// The copied properties of one material.
struct TMaterialClipboard {
  TGMT_Color Diffuse{}, Ambient{}, Specular{}, Emissive{};
  std::uint16_t BlendSource = 0, BlendDest = 0;
  float SpecularPower = 0;
  std::int32_t MaterialFlags = 0;
  std::int32_t BitmapFlags = 0;
};

// What a numeric edit accepts while it is typed: digits and the locale's decimal
// separator (with `decimals` > 0) up to `maximum`; whole numbers of int32 for the
// flag edits, where a minus sign already shown may stay but none can be typed.
class NumericEditValidator : public QValidator {
 public:
  NumericEditValidator(QObject* parent, int decimals, double maximum);
  State validate(QString& input, int& pos) const override;
  // Whether the edit's text holds a minus sign put there by the program.
  void SetSignShown(bool shown) { signShown_ = shown; }

 private:
  bool signShown_ = false;
  int decimals_;
  double maximum_;
};

class MaterialPanel : public QWidget {
  Q_OBJECT

 public:
  // `icons` is the main tool bar's image list; `focusedEntryPath` gives the work
  // folder path of the list's focused entry, or an empty text when none is focused.
  MaterialPanel(ArchiveDocument& document, const std::vector<QPixmap>& icons,
                std::function<QString()> focusedEntryPath, QWidget* parent = nullptr);

  // Fills the list from the document's model and shows its first material.
  void FillMaterialList();
  // Copied properties can no longer be pasted (a new archive, a multiple selection);
  // the Paste button follows at the next fill.
  void ClearPasteAvailable() { PasteAvailable = false; }

  void CBModelMaterialsChange();
  void CBBlendModeSourceChange();
  void CBBlendModeDestChange();
  void TBModelPropertiesCopyClick();
  void TBModelPropertiesPasteClick();
  void TBModelPropertiesSaveClick();

  // The selected material, or null.
  TGMT100_MatObject* SelectedMaterial();

  TMaterialClipboard MaterialClipboard;
  bool PasteAvailable = false;
  bool MaterialPanelUpdating = false;

  // Controls, named as in the window's description.
  QFrame* TBModelProperties;
  QToolButton *TBModelPropertiesCopy, *TBModelPropertiesPaste, *TBModelPropertiesSave;
  QComboBox *CBModelMaterials, *CBBlendModeSource, *CBBlendModeDest;
  QLabel *LR, *LG, *LB, *LA, *LDiffuse, *LSpecular, *LAmbient, *LEmissive, *LMaterialFlags, *LBitmapFlags;
  QLineEdit *EDR, *EDG, *EDB, *EDA, *ESR, *ESG, *ESB, *ESA, *EAR, *EAG, *EAB, *EAA, *EER, *EEG, *EEB, *EEA;
  QLineEdit *ES, *EMaterialFlags, *EBitmapFlags;

  // The nineteen numeric edits in the order the panel shows them.
  std::vector<QLineEdit*> NumericEdits() const;

 private:
  // One numeric edit: where its value lives in a material and how it is shown.
  struct EditBinding {
    QLineEdit* edit;
    NumericEditValidator* validator;
    int decimals;       // 0: a whole number (the flag edits)
    double maximum;     // shown bound and typing limit; negative: none
    std::function<double(const TGMT100_MatObject&)> read;
    std::function<void(TGMT100_MatObject&, double)> write;
  };

  QLineEdit* MakeEdit(const char* name, const char* hint, int left, int top, int width);
  void Bind(QLineEdit* edit, int decimals, double maximum, std::function<double(const TGMT100_MatObject&)> read,
            std::function<void(TGMT100_MatObject&, double)> write);
  void EditChanged(const EditBinding& binding);
  void ShowValue(const EditBinding& binding, const TGMT100_MatObject* material);
  void SetEditsEnabled(bool enabled);

  ArchiveDocument& document_;
  std::function<QString()> focusedEntryPath_;
  std::vector<EditBinding> bindings_;
};

}  // namespace arvenor
