/*
 * Builds one file association from TShellExt's properties and hands it to the platform store that
 * MakeFileAssociationPlatform makes, here the freedesktop one. SetOpenWithMe(true) replaces
 * OpenWith with the running program's path. RegisterExtension then copies every field into a
 * FileAssociation for the store.
 */
#include "ui/shell_ext.h"

#include <QCoreApplication>

#include "ui/freedesktop_association.h"

namespace arvenor {

std::unique_ptr<FileAssociationPlatform> MakeFileAssociationPlatform() {
  return std::make_unique<FreedesktopAssociation>();
}

TShellExt::TShellExt(QObject* owner, std::unique_ptr<FileAssociationPlatform> platform)
    : QObject(owner), openWith_("[Self]"), openWithMe_(true), platform_(std::move(platform)) {}

TShellExt::~TShellExt() = default;

QString TShellExt::RunningProgramPath() {
  if (QCoreApplication::instance() == nullptr) return "[Self]";
  return QCoreApplication::applicationFilePath();
}

void TShellExt::SetOpenWithMe(bool value) {
  openWithMe_ = value;
  if (value) openWith_ = RunningProgramPath();
}

bool TShellExt::RegisterExtension() {
  // Without a platform store nothing is written, and the call reports failure.
  if (platform_ == nullptr) return false;
  return platform_->Register(
      FileAssociation{extension_, extDescription_, fileDescription_, openWith_, paramString_, iconIndex_});
}

void ApplyMainWindowSettings(TShellExt& shellExt) {
  shellExt.SetIconIndex(0);
  shellExt.SetExtDescription("GTR File");
  shellExt.SetFileDescription("gMotor GTR File");
  shellExt.SetExtension(".gtr");
  // Ignored here, since OpenWithMe is already true from construction; the next call puts in the
  // running program's path.
  shellExt.SetOpenWith("[Self]");
  shellExt.SetOpenWithMe(true);
  shellExt.SetParamString("%1");
}

}  // namespace arvenor
