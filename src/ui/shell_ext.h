// TShellExt: associates a file extension with a program, so that opening such a
// file from the desktop starts the program with the file's path as its one argument.
// Where the association is kept belongs to the platform (FileAssociationPlatform):
// the freedesktop files of the current user here; a registry version can sit beside
// it on Windows.
#pragma once

#include <QIcon>
#include <QObject>
#include <QString>
#include <memory>

namespace arvenor {

inline constexpr char kRegisteredText[] = "The .GTR file extension has been registered to Arvenor";

// What is registered, in the component's terms.
struct FileAssociation {
  QString extension;        // dot included: ".gtr"
  QString extDescription;   // name of the file type: "GTR File"
  QString fileDescription;  // what the desktop shows for the type: "gMotor GTR File"
  QString openWith;         // the program's full path
  QString paramString;      // the argument: "%1", the file's path
  qint32 iconIndex = 0;     // the icon's number among the program's own
};

// Where a platform keeps its file associations.
class FileAssociationPlatform {
 public:
  virtual ~FileAssociationPlatform() = default;
  // Writes the association. False at the first step that fails: what the steps
  // before it wrote stays, nothing after it is written.
  virtual bool Register(const FileAssociation& association) = 0;
};

// This platform's association store.
std::unique_ptr<FileAssociationPlatform> MakeFileAssociationPlatform();

class TShellExt : public QObject {
  Q_OBJECT
  Q_PROPERTY(QIcon LargeIcon READ LargeIcon WRITE SetLargeIcon)
  Q_PROPERTY(QIcon SmallIcon READ SmallIcon WRITE SetSmallIcon)
  Q_PROPERTY(qint32 IconIndex READ IconIndex WRITE SetIconIndex)
  Q_PROPERTY(QString ExtDescription READ ExtDescription WRITE SetExtDescription)
  Q_PROPERTY(QString FileDescription READ FileDescription WRITE SetFileDescription)
  Q_PROPERTY(QString Extension READ Extension WRITE SetExtension)
  Q_PROPERTY(QString OpenWith READ OpenWith WRITE SetOpenWith)
  Q_PROPERTY(bool OpenWithMe READ OpenWithMe WRITE SetOpenWithMe)
  Q_PROPERTY(QString ParamString READ ParamString WRITE SetParamString)

 public:
  // OpenWith "[Self]", OpenWithMe true (set directly: OpenWith stays "[Self]"),
  // two empty icons.
  explicit TShellExt(QObject* owner = nullptr,
                     std::unique_ptr<FileAssociationPlatform> platform = MakeFileAssociationPlatform());
  ~TShellExt() override;

  // Writes the association; true when it has been written. Shows nothing.
  bool RegisterExtension();

  // The running program's full path; "[Self]" when no application runs.
  static QString RunningProgramPath();

  const QIcon& LargeIcon() const { return largeIcon_; }
  void SetLargeIcon(const QIcon& icon) {
    if (&icon != &largeIcon_) largeIcon_ = icon;
  }
  const QIcon& SmallIcon() const { return smallIcon_; }
  void SetSmallIcon(const QIcon& icon) {
    if (&icon != &smallIcon_) smallIcon_ = icon;
  }
  qint32 IconIndex() const { return iconIndex_; }
  void SetIconIndex(qint32 index) { iconIndex_ = index; }
  const QString& ExtDescription() const { return extDescription_; }
  void SetExtDescription(const QString& text) { extDescription_ = text; }
  const QString& FileDescription() const { return fileDescription_; }
  void SetFileDescription(const QString& text) { fileDescription_ = text; }
  const QString& Extension() const { return extension_; }
  void SetExtension(const QString& extension) { extension_ = extension; }
  const QString& OpenWith() const { return openWith_; }
  // Ignored while OpenWithMe is true.
  void SetOpenWith(const QString& path) {
    if (!openWithMe_) openWith_ = path;
  }
  bool OpenWithMe() const { return openWithMe_; }
  // True also makes OpenWith the running program's path.
  void SetOpenWithMe(bool value);
  const QString& ParamString() const { return paramString_; }
  void SetParamString(const QString& text) { paramString_ = text; }

 private:
  // Fields, in their declaration order.
  QIcon largeIcon_;
  QIcon smallIcon_;
  QString extension_;
  QString extDescription_;
  QString fileDescription_;
  QString openWith_;
  bool openWithMe_;
  QString paramString_;
  qint32 iconIndex_ = 0;

  std::unique_ptr<FileAssociationPlatform> platform_;
};

// The main window's instance as stored with it: icon 0, "GTR File",
// "gMotor GTR File", ".gtr", OpenWith "[Self]", OpenWithMe true, "%1", in this order.
void ApplyMainWindowSettings(TShellExt& shellExt);

}  // namespace arvenor
