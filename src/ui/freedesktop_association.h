// The file association of the freedesktop desktops, for the current user only:
//   1. a shared-mime-info package that gives files named *.gtr (any case) their
//      type, described with the file description and shown with the program's icon,
//   2. the program's icon in the user's icon theme,
//   3. a desktop entry that runs the program with the file as its one argument,
//   4. that desktop entry as the type's default application in mimeapps.list,
// then the MIME and desktop databases refreshed where their tools exist. Files are
// replaced whole, never left half-written.
#pragma once

#include <QString>
#include <QStringList>

#include "ui/shell_ext.h"

namespace arvenor {

inline constexpr char kGtrMimeType[] = "application/x-gmotor-gtr";
inline constexpr char kDesktopId[] = "arvenor.desktop";
inline constexpr char kIconName[] = "arvenor";
inline constexpr char kMimePackageName[] = "arvenor-gtr.xml";
// The icon sizes the program carries, in pixels, besides its scalable icon.
inline constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// Runs a helper tool with an argument list (never through a shell): true when it
// ran and exited with 0.
class ToolRunner {
 public:
  virtual ~ToolRunner() = default;
  // The tool's path, empty when the system has none.
  virtual QString Find(const QString& name) const;
  virtual bool Run(const QString& program, const QStringList& arguments);
};

class FreedesktopAssociation : public FileAssociationPlatform {
 public:
  // `tools` null: the real tools.
  explicit FreedesktopAssociation(ToolRunner* tools = nullptr);
  ~FreedesktopAssociation() override;

  bool Register(const FileAssociation& association) override;

  // $XDG_DATA_HOME, else ~/.local/share; $XDG_CONFIG_HOME, else ~/.config
  // (relative values are ignored, as the base-directory rules say).
  static QString DataHome();
  static QString ConfigHome();

  // The MIME package for `association`'s extension and description.
  static QString MimePackage(const FileAssociation& association);
  // The desktop entry that opens files with `association.openWith`.
  static QString DesktopEntry(const FileAssociation& association);
  // The Exec value: the program quoted by the desktop-entry rules, then the file
  // argument ("%1" becomes the field code %f); escaped as a string value.
  static QString ExecValue(const QString& program, const QString& paramString);
  // `mimeappsList` with `desktopId` as the default application of `mimeType`
  // under [Default Applications]; every other line kept as it was.
  static QString WithDefaultApplication(const QString& mimeappsList, const QString& mimeType, const QString& desktopId);

 private:
  ToolRunner ownTools_;
  ToolRunner* tools_;
};

}  // namespace arvenor
