/*
 * Edits the materials of the document's loaded model in place. FillMaterialList lists the
 * materials, and choosing one shows its fields through a table of bindings; each binding pairs a
 * numeric edit with its validator and with read and write functions on the material. Every
 * accepted change of text writes straight into the selected material. MaterialPanelUpdating marks
 * the panel's own refills so that their text changes write nothing. Copy and paste go through
 * MaterialClipboard and PasteAvailable, and Save writes the materials back to the focused entry's
 * file, then marks the document modified.
 */
#include "ui/material_panel.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>

#include "model/gmt_file.h"

namespace arvenor {

namespace {

// A negative maximum means there is no upper bound; both the validator and ShowValue test maximum
// >= 0.
constexpr double kNoMaximum = -1;

// Widgets are placed by absolute position, not by layouts, so adjustSize gives each label the size
// of its text. A null name leaves the object name unset.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, int left, int top,
                  const QString& hint = {}) {
  auto* label = new QLabel(text, parent);
  if (name != nullptr) label->setObjectName(name);
  label->move(left, top);
  label->adjustSize();
  if (!hint.isEmpty()) {
    label->setToolTip(hint);
    label->setStatusTip(hint);
  }
  return label;
}

QComboBox* MakeList(QWidget* parent, const char* name, const QString& hint, int left, int top, int width) {
  auto* list = new QComboBox(parent);
  list->setObjectName(name);
  list->setEditable(false);
  list->setGeometry(left, top, width, 21);
  if (!hint.isEmpty()) {
    list->setToolTip(hint);
    list->setStatusTip(hint);
  }
  return list;
}

}  // namespace

NumericEditValidator::NumericEditValidator(QObject* parent, int decimals, double maximum)
    : QValidator(parent), decimals_(decimals), maximum_(maximum) {}

// Integer edits (decimals 0) accept ASCII digits only. isDigit alone would let digits of other
// scripts through, and the upper check rejects them. Decimal edits accept digits and one locale
// separator, with no sign at all.
QValidator::State NumericEditValidator::validate(QString& input, int&) const {
  QString digits = input;
  if (decimals_ == 0) {
    // A sign already shown may stay while the digits change; none can be typed.
    if (digits.startsWith('-') && signShown_) digits.remove(0, 1);
    for (const QChar c : digits) {
      if (!c.isDigit() || c.unicode() > '9') return Invalid;
    }
    // An empty text, or a shown sign alone, stays Intermediate so the user can keep typing.
    if (digits.isEmpty()) return Intermediate;
    bool ok = false;
    const qlonglong value = input.toLongLong(&ok);
    // The whole input, sign included, must fit an int32: 2147483647 is Acceptable and 2147483648
    // is Invalid.
    if (!ok || value > std::numeric_limits<std::int32_t>::max() || value < std::numeric_limits<std::int32_t>::min()) {
      return Invalid;
    }
    return Acceptable;
  }
  const QLocale locale;
  const QString separator = locale.decimalPoint();
  // The text is split at the first separator; a second separator lands in the fraction and fails
  // the digit test.
  const qsizetype at = digits.indexOf(separator);
  const QString whole = at < 0 ? digits : digits.left(at);
  const QString fraction = at < 0 ? QString() : digits.mid(at + separator.size());
  for (const QString& part : {whole, fraction}) {
    for (const QChar c : part) {
      if (!c.isDigit() || c.unicode() > '9') return Invalid;
    }
  }
  // A colour edit, with 3 decimals, rejects "0.1234".
  if (fraction.size() > decimals_) return Invalid;
  if (whole.isEmpty() && fraction.isEmpty()) return Intermediate;  // empty, or the separator alone
  bool ok = false;
  const double value = locale.toDouble(digits, &ok);
  // A text that does not parse stays Intermediate rather than Invalid.
  if (!ok) return Intermediate;
  // With a maximum of 1.0, "1.5" is Invalid and "1.0" passes.
  if (maximum_ >= 0 && value > maximum_) return Invalid;
  return Acceptable;
}

MaterialPanel::MaterialPanel(ArchiveDocument& document, const std::vector<QPixmap>& icons,
                             std::function<QString()> focusedEntryPath, QWidget* parent)
    : QWidget(parent), document_(document), focusedEntryPath_(std::move(focusedEntryPath)) {
  setObjectName("PModelProperties");
  setMinimumSize(185, 333);

  // A flat bar with a line at its bottom edge; its first button is indented by 104.
  TBModelProperties = new QFrame(this);
  TBModelProperties->setObjectName("TBModelProperties");
  TBModelProperties->setGeometry(1, 1, 183, 24);
  TBModelProperties->setStyleSheet("QFrame#TBModelProperties { border-bottom: 1px solid palette(mid); }");
  auto* bar = new QHBoxLayout(TBModelProperties);
  bar->setContentsMargins(104, 0, 0, 1);
  bar->setSpacing(0);
  // Icons 12, 13 and 14 come from the window's tool-bar list, and a button gets no icon if that
  // list is short. Every button starts disabled; FillMaterialList enables them once it finds
  // materials.
  const auto makeButton = [&](const char* name, const char* hint, std::size_t image) {
    auto* button = new QToolButton(TBModelProperties);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setToolTip(hint);
    button->setStatusTip(hint);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(23, 22);
    button->setIconSize(QSize(16, 16));
    if (image < icons.size()) button->setIcon(QIcon(icons[image]));
    button->setEnabled(false);
    bar->addWidget(button);
    return button;
  };
  TBModelPropertiesCopy = makeButton("TBModelPropertiesCopy", "Copy Material Properties", 12);
  TBModelPropertiesPaste = makeButton("TBModelPropertiesPaste", "Paste Material Properties", 13);
  bar->addSpacing(8);
  TBModelPropertiesSave = makeButton("TBModelPropertiesSave", "Save Changes to GMT file", 14);
  bar->addStretch(1);
  connect(TBModelPropertiesCopy, &QToolButton::clicked, this, &MaterialPanel::TBModelPropertiesCopyClick);
  connect(TBModelPropertiesPaste, &QToolButton::clicked, this, &MaterialPanel::TBModelPropertiesPasteClick);
  connect(TBModelPropertiesSave, &QToolButton::clicked, this, &MaterialPanel::TBModelPropertiesSaveClick);

  CBModelMaterials = MakeList(this, "CBModelMaterials", {}, 26, 40, 158);
  // activated fires only on a user's choice, so FillMaterialList calls CBModelMaterialsChange
  // itself after it sets the index.
  connect(CBModelMaterials, &QComboBox::activated, this, &MaterialPanel::CBModelMaterialsChange);

  LR = MakeLabel(this, "LR", "R", 28, 72);
  LG = MakeLabel(this, "LG", "G", 68, 72);
  LB = MakeLabel(this, "LB", "B", 108, 72);
  LA = MakeLabel(this, "LA", "A", 148, 72);
  LDiffuse = MakeLabel(this, "LDiffuse", "D", 8, 92, "Diffuse");
  LSpecular = MakeLabel(this, "LSpecular", "S", 8, 124, "Specular");
  LAmbient = MakeLabel(this, "LAmbient", "A", 8, 156, "Ambient");
  LEmissive = MakeLabel(this, "LEmissive", "E", 8, 188, "Emissive");

  // Rows on screen: diffuse, specular, ambient, emissive; each edit writes its own field.
  struct Row {
    const char* names[4];
    const char* hints[4];
    int top;
    // A pointer to one of the material's colour members, so a single read lambda and a single
    // write lambda serve all four rows.
    TGMT_Color TGMT100_MatObject::*colour;
  };
  const Row rows[4] = {
      {{"EDR", "EDG", "EDB", "EDA"}, {"Diffuse Red", "Diffuse Green", "Diffuse Blue", "Diffuse Alpha"}, 88,
       &TGMT100_MatObject::Diffuse},
      {{"ESR", "ESG", "ESB", "ESA"}, {"Specular Red", "Specular Green", "Specular Blue", "Specular Alpha"}, 120,
       &TGMT100_MatObject::Specular},
      {{"EAR", "EAG", "EAB", "EAA"}, {"Ambient Red", "Ambient Green", "Ambient Blue", "Ambient Alpha"}, 152,
       &TGMT100_MatObject::Ambient},
      {{"EER", "EEG", "EEB", "EEA"}, {"Emissive Red", "Emissive Green", "Emissive Blue", "Emissive Alpha"}, 184,
       &TGMT100_MatObject::Emissive},
  };
  // The edits are stored through pointers so that row r, channel c lands in member r * 4 + c; for
  // example, row 1, channel 2 is ESB.
  QLineEdit** colourEdits[16] = {&EDR, &EDG, &EDB, &EDA, &ESR, &ESG, &ESB, &ESA,
                                 &EAR, &EAG, &EAB, &EAA, &EER, &EEG, &EEB, &EEA};
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      // The edits sit at x = 26 + 40c, that is at 26, 66, 106 and 146, each 36 pixels wide.
      QLineEdit* edit = MakeEdit(rows[r].names[c], rows[r].hints[c], 26 + 40 * c, rows[r].top, 36);
      *colourEdits[r * 4 + c] = edit;
      const auto colour = rows[r].colour;
      const auto channel = static_cast<std::size_t>(c);
      // Colour channels take 3 decimals and at most 1.0. The lambdas copy the member pointer and
      // the channel by value, because the loop's variables are gone when the lambdas run.
      Bind(edit, 3, 1.0, [colour, channel](const TGMT100_MatObject& m) { return double{(m.*colour)[channel]}; },
           [colour, channel](TGMT100_MatObject& m, double v) { (m.*colour)[channel] = static_cast<float>(v); });
    }
  }
  MakeLabel(this, nullptr, "S", 128, 218, "Specular Power");
  ES = MakeEdit("ES", "Specular Power", 146, 214, 36);
  // Specular power has 2 decimals and no upper bound, but ShowValue still shows a negative value
  // as 0.
  Bind(ES, 2, kNoMaximum, [](const TGMT100_MatObject& m) { return double{m.SpecularPower}; },
       [](TGMT100_MatObject& m, double v) { m.SpecularPower = static_cast<float>(v); });

  MakeLabel(this, nullptr, "B", 8, 244, "Blend Modes");
  CBBlendModeSource = MakeList(this, "CBBlendModeSource", "Source Blend", 26, 240, 78);
  CBBlendModeDest = MakeList(this, "CBBlendModeDest", "Dest Blend", 106, 240, 78);
  // Both lists hold the same names in the same order, so a list index is the stored blend value.
  for (const std::string_view name : kBlendModeNames) {
    CBBlendModeSource->addItem(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
    CBBlendModeDest->addItem(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
  }
  // No entry is shown until a material is chosen.
  CBBlendModeSource->setCurrentIndex(-1);
  CBBlendModeDest->setCurrentIndex(-1);
  // currentIndexChanged also fires on changes made by code, so both handlers return while
  // MaterialPanelUpdating is set.
  connect(CBBlendModeSource, &QComboBox::currentIndexChanged, this, &MaterialPanel::CBBlendModeSourceChange);
  connect(CBBlendModeDest, &QComboBox::currentIndexChanged, this, &MaterialPanel::CBBlendModeDestChange);

  LMaterialFlags = MakeLabel(this, "LMaterialFlags", "Material Flags", 26, 276);
  EMaterialFlags = MakeEdit("EMaterialFlags", "Material Flags", 106, 272, 78);
  // Material flags are whole numbers within the int32 range, negative ones included.
  Bind(EMaterialFlags, 0, kNoMaximum, [](const TGMT100_MatObject& m) { return static_cast<double>(m.Flags); },
       [](TGMT100_MatObject& m, double v) { m.Flags = static_cast<std::int32_t>(v); });
  LBitmapFlags = MakeLabel(this, "LBitmapFlags", "Bitmap Flags", 26, 302);
  EBitmapFlags = MakeEdit("EBitmapFlags", "Bitmap Flags", 106, 298, 78);
  // A material without bitmaps has no bitmap flags: 0 is shown and nothing stored.
  Bind(EBitmapFlags, 0, kNoMaximum,
       [](const TGMT100_MatObject& m) { return m.Bitmaps.empty() ? 0.0 : static_cast<double>(m.Bitmaps.front().Flags); },
       [](TGMT100_MatObject& m, double v) {
         if (!m.Bitmaps.empty()) m.Bitmaps.front().Flags = static_cast<std::int32_t>(v);
       });

  // Before the first fill the edits show 0 with their decimals.
  MaterialPanelUpdating = true;
  // The flag keeps these setText calls from writing through EditChanged.
  for (const EditBinding& binding : bindings_) ShowValue(binding, nullptr);
  MaterialPanelUpdating = false;
  SetEditsEnabled(false);
}

QLineEdit* MaterialPanel::MakeEdit(const char* name, const char* hint, int left, int top, int width) {
  auto* edit = new QLineEdit(this);
  edit->setObjectName(name);
  edit->setGeometry(left, top, width, 21);
  edit->setToolTip(hint);
  edit->setStatusTip(hint);
  edit->setAlignment(Qt::AlignRight);
  return edit;
}

void MaterialPanel::Bind(QLineEdit* edit, int decimals, double maximum,
                         std::function<double(const TGMT100_MatObject&)> read,
                         std::function<void(TGMT100_MatObject&, double)> write) {
  // The validator's parent is its edit, so it is destroyed with the edit.
  auto* validator = new NumericEditValidator(edit, decimals, maximum);
  edit->setValidator(validator);
  bindings_.push_back(EditBinding{edit, validator, decimals, maximum, std::move(read), std::move(write)});
  const std::size_t index = bindings_.size() - 1;
  // The lambda captures the index, not a reference, because bindings_ grows with each Bind and
  // push_back may move its elements. textChanged also fires on setText, which is why EditChanged
  // checks MaterialPanelUpdating.
  connect(edit, &QLineEdit::textChanged, this, [this, index] { EditChanged(bindings_[index]); });
}

// The edits come in binding order: the 16 colour edits, then ES, EMaterialFlags and EBitmapFlags,
// 19 in all.
std::vector<QLineEdit*> MaterialPanel::NumericEdits() const {
  std::vector<QLineEdit*> edits;
  for (const EditBinding& binding : bindings_) edits.push_back(binding.edit);
  return edits;
}

// The pointer points into the model's materials vector and stays valid only until that vector
// changes. An index of -1 (after clear) or one beyond the list gives null.
TGMT100_MatObject* MaterialPanel::SelectedMaterial() {
  const int k = CBModelMaterials->currentIndex();
  std::vector<TGMT100_MatObject>& materials = document_.Model().GMTModel.Materials;
  if (k < 0 || static_cast<std::size_t>(k) >= materials.size()) return nullptr;
  return &materials[static_cast<std::size_t>(k)];
}

// A null material shows 0. The validator does not check text set with setText, so for an integer
// the sign flag is set first; later edits then keep the shown minus sign.
void MaterialPanel::ShowValue(const EditBinding& binding, const TGMT100_MatObject* material) {
  double value = material != nullptr ? binding.read(*material) : 0.0;
  if (binding.decimals == 0) {
    binding.validator->SetSignShown(value < 0);
    binding.edit->setText(QString::number(static_cast<std::int32_t>(value)));
    return;
  }
  // Shown within the edit's range; the stored value stays as it is.
  if (!std::isfinite(value)) value = std::isnan(value) ? 0.0 : (value > 0 ? binding.maximum : 0.0);
  value = std::max(value, 0.0);
  if (binding.maximum >= 0) value = std::min(value, binding.maximum);
  binding.edit->setText(QLocale().toString(value, 'f', binding.decimals));
}

void MaterialPanel::EditChanged(const EditBinding& binding) {
  // A minus sign once deleted cannot come back.
  if (binding.decimals == 0 && !binding.edit->text().startsWith('-')) binding.validator->SetSignShown(false);
  if (MaterialPanelUpdating) return;
  TGMT100_MatObject* material = SelectedMaterial();
  if (material == nullptr) return;
  // Only a number is stored: an empty edit or a separator alone stores nothing.
  bool ok = false;
  const QString text = binding.edit->text();
  // Integers are parsed with toInt, and decimals with the current locale, as in the validator.
  const double value = binding.decimals == 0 ? static_cast<double>(text.toInt(&ok)) : QLocale().toDouble(text, &ok);
  if (!ok) return;
  // The write goes into the model at once; only Save marks the document modified.
  binding.write(*material, value);
}

void MaterialPanel::SetEditsEnabled(bool enabled) {
  for (const EditBinding& binding : bindings_) binding.edit->setEnabled(enabled);
  CBBlendModeSource->setEnabled(enabled);
  CBBlendModeDest->setEnabled(enabled);
  // Enabling checks the bitmap flags again: for a material without bitmaps, EBitmapFlags stays
  // disabled. Disabling leaves the material list and the bar's buttons as they were.
  if (enabled) {
    const TGMT100_MatObject* material = SelectedMaterial();
    EBitmapFlags->setEnabled(material != nullptr && !material->Bitmaps.empty());
  }
}

void MaterialPanel::FillMaterialList() {
  const std::vector<TGMT100_MatObject>& materials = document_.Model().GMTModel.Materials;
  // clear resets the index to -1, so SelectedMaterial returns null until an index is set.
  CBModelMaterials->clear();
  if (materials.empty()) {
    SetEditsEnabled(false);
    return;
  }
  for (const TGMT100_MatObject& material : materials) {
    // Each name is read as Latin-1 from NameText.
    CBModelMaterials->addItem(QString::fromLatin1(NameText(material.Name)));
  }
  CBModelMaterials->setCurrentIndex(0);
  // Shows material 0 and enables its edits.
  CBModelMaterialsChange();
  TBModelPropertiesCopy->setEnabled(true);
  // The Paste button follows PasteAvailable, which TBModelPropertiesCopyClick sets.
  TBModelPropertiesPaste->setEnabled(PasteAvailable);
  TBModelPropertiesSave->setEnabled(true);
}

void MaterialPanel::CBModelMaterialsChange() {
  const TGMT100_MatObject* material = SelectedMaterial();
  if (material == nullptr) return;
  MaterialPanelUpdating = true;
  for (const EditBinding& binding : bindings_) {
    if (binding.edit == EMaterialFlags) {
      // The blend lists are set once, at the EMaterialFlags binding, while updates are blocked. A
      // stored index of kBlendModeNames.size() or more shows no entry.
      CBBlendModeSource->setCurrentIndex(material->BlendSource < kBlendModeNames.size() ? material->BlendSource : -1);
      CBBlendModeDest->setCurrentIndex(material->BlendDest < kBlendModeNames.size() ? material->BlendDest : -1);
    }
    ShowValue(binding, material);
  }
  MaterialPanelUpdating = false;
  // Enabling comes after all values are shown, so EBitmapFlags is judged on the material that is
  // now selected.
  SetEditsEnabled(true);
}

void MaterialPanel::CBBlendModeSourceChange() {
  if (MaterialPanelUpdating) return;
  TGMT100_MatObject* material = SelectedMaterial();
  const int index = CBBlendModeSource->currentIndex();
  // Index -1 (no entry shown) stores nothing; any other index becomes the stored value.
  if (material != nullptr && index >= 0) material->BlendSource = static_cast<std::uint16_t>(index);
}

void MaterialPanel::CBBlendModeDestChange() {
  if (MaterialPanelUpdating) return;
  TGMT100_MatObject* material = SelectedMaterial();
  const int index = CBBlendModeDest->currentIndex();
  if (material != nullptr && index >= 0) material->BlendDest = static_cast<std::uint16_t>(index);
}

void MaterialPanel::TBModelPropertiesCopyClick() {
  const TGMT100_MatObject* material = SelectedMaterial();
  if (material == nullptr) return;
  MaterialClipboard.Diffuse = material->Diffuse;
  MaterialClipboard.Ambient = material->Ambient;
  MaterialClipboard.Specular = material->Specular;
  MaterialClipboard.Emissive = material->Emissive;
  MaterialClipboard.SpecularPower = material->SpecularPower;
  MaterialClipboard.BlendSource = material->BlendSource;
  MaterialClipboard.BlendDest = material->BlendDest;
  MaterialClipboard.MaterialFlags = material->Flags;
  // A material without bitmaps leaves the copied bitmap flags as they were.
  if (!material->Bitmaps.empty()) MaterialClipboard.BitmapFlags = material->Bitmaps.front().Flags;
  // After the first copy, Paste stays available in this panel.
  PasteAvailable = true;
  TBModelPropertiesPaste->setEnabled(true);
}

// Every copied field is written into the selected material. The panel is then refilled through
// CBModelMaterialsChange, under the update flag, so the edits show the pasted values without
// writing them again.
void MaterialPanel::TBModelPropertiesPasteClick() {
  TGMT100_MatObject* material = SelectedMaterial();
  if (material == nullptr) return;
  material->Diffuse = MaterialClipboard.Diffuse;
  material->Ambient = MaterialClipboard.Ambient;
  material->Specular = MaterialClipboard.Specular;
  material->Emissive = MaterialClipboard.Emissive;
  material->SpecularPower = MaterialClipboard.SpecularPower;
  material->BlendSource = MaterialClipboard.BlendSource;
  material->BlendDest = MaterialClipboard.BlendDest;
  material->Flags = MaterialClipboard.MaterialFlags;
  // A target material without bitmaps ignores the copied bitmap flags.
  if (!material->Bitmaps.empty()) material->Bitmaps.front().Flags = MaterialClipboard.BitmapFlags;
  CBModelMaterialsChange();
}

void MaterialPanel::TBModelPropertiesSaveClick() {
  // With no callback the path is empty and nothing is saved; otherwise the path must name an
  // existing regular file.
  const QString path = focusedEntryPath_ ? focusedEntryPath_() : QString();
  if (path.isEmpty() || !QFileInfo(path).isFile()) return;
  // Written only into the very file the model was decoded from; failures are silent.
  if (WriteBackMaterials(document_.Model(), QFile::encodeName(path).toStdString()) == WriteBackResult::Written) {
    document_.MarkModified();
  }
}

}  // namespace arvenor
