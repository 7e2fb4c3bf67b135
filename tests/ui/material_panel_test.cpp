// The material panel: each numeric edit and blend list stores into its own field,
// showing a material changes nothing, copy and paste across models, typing that is
// refused or stores nothing, and the write-back into the model's file from the main
// window.
#include <QLocale>
#include <QTemporaryDir>
#include <QtTest>
#include <cstring>
#include <functional>
#include <memory>

#include "model/gmt_builder.h"
#include "support/archive_builder.h"
#include "ui/main_window.h"
#include "ui/material_panel.h"
#include "ui/scripted_dialogs.h"
#include "ui/test_pictures.h"

using namespace arvenor;
using arvenor::test::BuildArchive;
using arvenor::test::ScriptedDialogs;

namespace {

// Three materials with every value distinct; the last has no bitmaps.
TGMT100 Model() {
  // Each material gets 16 colour channels from one rising counter, so all 48 are distinct. `v` is
  // raised before each store: material 0's Diffuse[0] is 0.02, its Diffuse[1] is 0.03, and so on.
  // `k` gives material 1 a SpecularPower of 12, Flags of 102 and bitmap flags of 1002.
  GeneratedModelOptions options;
  options.materialCount = 3;
  options.facesPerObject = 8;
  options.textures = {"one.tga", "two.tga", ""};
  TGMT100 model = GenerateModel(options);
  float v = 0.01f;
  std::int32_t k = 0;
  for (TGMT100_MatObject& m : model.Materials) {
    for (TGMT_Color* colour : {&m.Diffuse, &m.Ambient, &m.Specular, &m.Emissive}) {
      for (float& c : *colour) c = (v += 0.01f);
    }
    ++k;
    m.SpecularPower = 10.0f + static_cast<float>(k);
    m.Flags = 100 + k;
    if (!m.Bitmaps.empty()) m.Bitmaps.front().Flags = 1000 + k;
  }
  return model;
}

using Field = std::function<void(TGMT100_MatObject&, double)>;

// Writes one channel (0 to 3) of whichever colour member `colour` points to. Any field written
// into `expected` this way can then be compared against what the panel stored.
void Colour(TGMT100_MatObject& m, TGMT_Color TGMT100_MatObject::*colour, int channel, double v) {
  (m.*colour)[static_cast<std::size_t>(channel)] = static_cast<float>(v);
}

}  // namespace

class MaterialPanelTest : public QObject {
  Q_OBJECT

 private:
  // The panel is built on `*document_` and declared after it, so it is destroyed first.
  std::unique_ptr<ArchiveDocument> document_;
  std::unique_ptr<MaterialPanel> panel_;
  std::vector<QPixmap> icons_;

  // The model that the panel reads and writes; tests compare this whole structure before and after
  // an action.
  TGMT100& Loaded() { return document_->Model().GMTModel; }

 private slots:
  // QtTest runs this before every test function, so each test starts with a new document, a new
  // panel and the C locale. In the C locale, "0.75" parses with a dot.
  void init() {
    QLocale::setDefault(QLocale::c());
    document_ = std::make_unique<ArchiveDocument>();
    panel_ = std::make_unique<MaterialPanel>(*document_, icons_, [] { return QString(); });
    // The model is set after the panel is built, so nothing is shown until a test calls
    // FillMaterialList.
    Loaded() = Model();
  }

  // Fields are numbered in screen order. Numbers 0 to 15 are the four colour rows of four
  // channels, 16 is the specular power, 17 the material flags and 18 the bitmap flags. For
  // example, "ESB" is row 1, channel 2, which is field 6.
  void eachEditStoresIntoItsOwnField_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("stored");
    QTest::addColumn<int>("field");
    const char* colours[4][4] = {{"EDR", "EDG", "EDB", "EDA"},
                                 {"ESR", "ESG", "ESB", "ESA"},
                                 {"EAR", "EAG", "EAB", "EAA"},
                                 {"EER", "EEG", "EEB", "EEA"}};
    int field = 0;
    for (auto& row : colours) {
      for (const char* name : row) QTest::newRow(name) << name << "0.75" << 0.75 << field++;
    }
    QTest::newRow("ES") << "ES" << "123.5" << 123.5 << field++;
    QTest::newRow("EMaterialFlags") << "EMaterialFlags" << "4711" << 4711.0 << field++;
    QTest::newRow("EBitmapFlags") << "EBitmapFlags" << "815" << 815.0 << field++;
  }
  void eachEditStoresIntoItsOwnField() {
    QFETCH(QString, edit);
    QFETCH(QString, typed);
    QFETCH(double, stored);
    QFETCH(int, field);
    // The screen's rows run diffuse, specular, ambient, emissive.
    TGMT_Color TGMT100_MatObject::*rows[4] = {&TGMT100_MatObject::Diffuse, &TGMT100_MatObject::Specular,
                                              &TGMT100_MatObject::Ambient, &TGMT100_MatObject::Emissive};
    Field write;
    if (field < 16) {
      // The row is field / 4 and the channel is field % 4. Field 6 therefore writes rows[1],
      // Specular, at channel 2. `rows` is captured by reference, which works because `write` is
      // only called inside this function.
      write = [&rows, field](TGMT100_MatObject& m, double v) { Colour(m, rows[field / 4], field % 4, v); };
    } else if (field == 16) {
      write = [](TGMT100_MatObject& m, double v) { m.SpecularPower = static_cast<float>(v); };
    } else if (field == 17) {
      write = [](TGMT100_MatObject& m, double v) { m.Flags = static_cast<std::int32_t>(v); };
    } else {
      write = [](TGMT100_MatObject& m, double v) { m.Bitmaps.front().Flags = static_cast<std::int32_t>(v); };
    }

    // Material 1 is chosen because it has a bitmap, so the bitmap flags edit has a field to store
    // into. The change handler is called directly so that the edits show that material.
    panel_->FillMaterialList();
    panel_->CBModelMaterials->setCurrentIndex(1);
    panel_->CBModelMaterialsChange();
    TGMT100 expected = Loaded();
    // Model() gives the same values on every call, so a fresh copy is the untouched reference.
    QCOMPARE(expected, Model());  // showing materials changed nothing
    auto* line = panel_->findChild<QLineEdit*>(edit);
    QVERIFY(line != nullptr);
    // With the text selected, typing replaces it instead of appending to it.
    line->selectAll();
    QTest::keyClicks(line, typed);
    // Only the one field is applied to `expected`. Comparing the whole model then proves no other
    // field, material or bitmap was touched.
    write(expected.Materials[1], stored);
    QVERIFY2(Loaded() == expected, qPrintable(edit));
  }

  void shownValuesAndBlendLists() {
    TGMT100_MatObject& m = Loaded().Materials[0];
    m.Diffuse[0] = 1.5f;
    m.Specular[1] = -0.25f;
    m.BlendSource = 5;
    m.BlendDest = 13;
    m.Flags = static_cast<std::int32_t>(0x80000001u);
    const TGMT100 before = Loaded();
    panel_->FillMaterialList();
    // A value of 1.5 is shown clamped to 1.000 and -0.25 to 0.000, yet the model keeps both, as
    // the check at the end of this block confirms.
    QCOMPARE(panel_->EDR->text(), QString("1.000"));  // shown at the bound, kept as it is
    QCOMPARE(panel_->ESG->text(), QString("0.000"));
    QCOMPARE(panel_->CBBlendModeSource->currentText(), QString("INVSRCALPHA"));
    // The list has 13 entries, so BlendDest 13 is past the last index and nothing is selected.
    QCOMPARE(panel_->CBBlendModeDest->currentIndex(), -1);
    // The bit pattern 0x80000001 read as a signed 32-bit value is -2147483647.
    QCOMPARE(panel_->EMaterialFlags->text(), QString("-2147483647"));
    QCOMPARE(Loaded(), before);

    // Choosing a blend entry stores its index, here 4, into that field alone. The unclamped 1.5 in
    // Diffuse survives.
    panel_->CBBlendModeSource->setCurrentIndex(panel_->CBBlendModeSource->findText("SRCALPHA"));
    QCOMPARE(Loaded().Materials[0].BlendSource, std::uint16_t{4});
    QCOMPARE(Loaded().Materials[0].Diffuse[0], 1.5f);
    QCOMPARE(panel_->CBBlendModeSource->count(), 13);
  }

  void typingThatStoresNothing() {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The panel is rebuilt after the default locale changes, so it is constructed while German is
    // the default.
    panel_ = std::make_unique<MaterialPanel>(*document_, icons_, [] { return QString(); });
    panel_->FillMaterialList();
    const TGMT100 before = Loaded();
    QLineEdit* e = panel_->EDG;
    // Each input is empty, incomplete, not a number, above 1 ("2") or uses the dot, which is not
    // the German decimal separator. None of them may reach the model.
    for (const char* typed : {"", ",", "x", "2", "-", "."}) {
      e->selectAll();
      e->del();
      QTest::keyClicks(e, typed);
    }
    QCOMPARE(Loaded(), before);  // nothing that is a number in range was ever shown
    e->selectAll();
    // The German comma parses, so 0.5 is stored.
    QTest::keyClicks(e, "0,5");
    QCOMPARE(e->text(), QString("0,5"));
    QCOMPARE(Loaded().Materials[0].Diffuse[1], 0.5f);
    // A minus sign cannot be typed into the flags; one shown stays while digits change.
    panel_->EMaterialFlags->selectAll();
    QTest::keyClicks(panel_->EMaterialFlags, "-7");
    QCOMPARE(panel_->EMaterialFlags->text(), QString("7"));
    QCOMPARE(Loaded().Materials[0].Flags, 7);
    // Resetting here is a courtesy; init sets the C locale again before the next test.
    QLocale::setDefault(QLocale::c());
  }

  void materialsWithoutBitmapsOrWithoutMaterials() {
    panel_->FillMaterialList();
    // Material 2 has no bitmaps, so its bitmap flags edit shows 0 and cannot be edited.
    panel_->CBModelMaterials->setCurrentIndex(2);
    panel_->CBModelMaterialsChange();
    QCOMPARE(panel_->EBitmapFlags->text(), QString("0"));
    QVERIFY(!panel_->EBitmapFlags->isEnabled());

    // With no materials, the list is empty, every numeric edit is off, and Copy and Paste leave
    // the model as it was.
    Loaded() = TGMT100{};
    panel_->FillMaterialList();
    QCOMPARE(panel_->CBModelMaterials->count(), 0);
    for (QLineEdit* e : panel_->NumericEdits()) QVERIFY(!e->isEnabled());
    panel_->TBModelPropertiesCopyClick();
    panel_->TBModelPropertiesPasteClick();
    QCOMPARE(Loaded(), TGMT100{});
  }

  void copyAndPasteAcrossModels() {
    panel_->FillMaterialList();
    // Paste stays off until something has been copied.
    QVERIFY(!panel_->TBModelPropertiesPaste->isEnabled());
    panel_->CBModelMaterials->setCurrentIndex(2);
    panel_->CBModelMaterialsChange();
    panel_->TBModelPropertiesCopyClick();
    QVERIFY(panel_->TBModelPropertiesPaste->isEnabled());
    const TGMT100_MatObject source = Loaded().Materials[2];

    // Another model: Paste is on at its fill; the nine values arrive on material 0,
    // whose name and bitmaps stay; its bitmap flags take the clipboard's, which the
    // copy of a material without bitmaps left at their start value.
    TGMT100 other = Model();
    // Reversing the materials and then replacing the first one ensures the target differs from the
    // copied material in every field.
    std::reverse(other.Materials.begin(), other.Materials.end());
    other.Materials[0] = MakeMaterial("TARGET", {MakeBitmap("t.tga", 99)});
    Loaded() = other;
    panel_->FillMaterialList();
    QVERIFY(panel_->TBModelPropertiesPaste->isEnabled());
    panel_->TBModelPropertiesPasteClick();
    // The paste takes every value from the source but keeps the target's name and bitmap list. The
    // bitmap flags become 0 because the source had no bitmap to copy them from.
    TGMT100_MatObject expected = source;
    expected.Name = other.Materials[0].Name;
    expected.BitmapCount = 1;
    expected.Bitmaps = other.Materials[0].Bitmaps;
    expected.Bitmaps.front().Flags = 0;
    QCOMPARE(Loaded().Materials[0], expected);
    QCOMPARE(panel_->EDR->text(), QLocale().toString(double{source.Diffuse[0]}, 'f', 3));
    // Only the selected material receives the paste.
    QCOMPARE(Loaded().Materials[1], other.Materials[1]);

    // A multiple selection or a new archive clears it; Paste is off at the next fill.
    panel_->ClearPasteAvailable();
    panel_->FillMaterialList();
    QVERIFY(!panel_->TBModelPropertiesPaste->isEnabled());
  }

  void saveIntoTheModelFileFromTheWindow() {
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    const TGMT100 model = Model();
    const std::string gmt = BuildGMT100(model);
    const QString archive = dir.filePath("m.gtr");
    arvenor::test::WriteFile(archive.toStdString(), BuildArchive({{.name = "CAR.GMT", .content = gmt},
                                                                  {.name = "NOTES.TXT", .content = "x"}}));
    TFArvenorMain w(dialogs, nullptr, arvenor::test::TestPictures());
    w.FormCreate({archive});
    // Because the first archive row is the model, the image panel shows no name and the material
    // panel is on top.
    QCOMPARE(w.PImageProperties->LImageName->text(), QString());  // the top row is the model
    MaterialPanel& panel = *w.PModelProperties;
    QCOMPARE(w.propertiesStack->currentWidget(), &panel);
    QVERIFY(panel.TBModelPropertiesSave->isEnabled());

    panel.EDR->selectAll();
    QTest::keyClicks(panel.EDR, "0.5");
    panel.TBModelPropertiesSave->click();
    // The asterisk in the title marks the archive as changed once the model file is saved.
    QCOMPARE(w.windowTitle(), QString("M.GTR* - Arvenor"));
    QVERIFY(w.SaveGTRFile1->isEnabled() && w.SaveGTRFileAs1->isEnabled());
    const std::string written = arvenor::test::ReadFile(w.Document().WorkFolder() + "CAR.GMT");
    // Replacing one float in place keeps the file size. At most four bytes within one 4-byte span
    // may differ.
    QCOMPARE(written.size(), gmt.size());
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < gmt.size(); ++i) {
      if (written[i] != gmt[i]) changed.push_back(i);
    }
    QVERIFY(!changed.empty() && changed.size() <= 4 && changed.back() - changed.front() < 4);
    float stored = 0;
    // The first changed offset is rounded down to a multiple of 4 to find the float's start. For
    // example, a first change at byte 75 reads from byte 72, in host byte order.
    std::memcpy(&stored, written.data() + (changed.front() & ~std::size_t{3}), 4);
    QCOMPARE(stored, 0.5f);

    // Another entry, then the model again: the saved value is read back.
    w.VST->SelectAndFocus(1);
    w.VSTClick();
    w.VST->SelectAndFocus(0);
    w.VSTClick();
    QCOMPARE(panel.EDR->text(), QString("0.500"));
    QVERIFY(dialogs.errors.empty());
  }
};

QTEST_MAIN(MaterialPanelTest)
#include "material_panel_test.moc"
