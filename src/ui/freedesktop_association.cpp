/*
 * Registers the archive file type with a freedesktop desktop. Register writes, under the user's
 * data and config folders, a shared-mime-info package for the extension, the program's icons
 * copied from resources, a desktop entry built from a resource template, and a default-application
 * line in mimeapps.list. It then runs the database update tools that can be found. Each file is
 * written whole through WriteWhole, and Register returns false at the first step that fails,
 * leaving the earlier files in place.
 */
#include "ui/freedesktop_association.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

// The icons and the desktop entry's template are resources of this static library.
static void InitDesktopResources() { Q_INIT_RESOURCE(desktop); }

namespace arvenor {

namespace {

// The variable is used only when it holds an absolute path, which is cleaned first; an empty or
// relative value falls back to the home folder, e.g. an unset XDG_DATA_HOME gives home +
// "/.local/share".
QString BaseDirectory(const char* variable, const QString& fallback) {
  const QString value = qEnvironmentVariable(variable);
  if (!value.isEmpty() && QDir::isAbsolutePath(value)) return QDir::cleanPath(value);
  return QDir::homePath() + "/" + fallback;
}

// Replaces the file at `path` by `bytes` in one step, creating its folders.
bool WriteWhole(const QString& path, const QByteArray& bytes) {
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed or
  // short write leaves any old file untouched; cancelWriting throws the temporary away.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  if (file.write(bytes) != bytes.size()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

QByteArray ReadResource(const QString& name) {
  QFile file(name);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString XmlEscaped(const QString& text) { return text.toHtmlEscaped(); }

// A desktop-entry string value: backslash, newline, tab and carriage return escaped.
QString StringValue(const QString& text) {
  QString out;
  for (const QChar c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out;
}

// One argument in double quotes, by the Exec rules: " ` $ \ behind a backslash, and
// % doubled (no field code may stand inside quotes).
QString QuotedArgument(const QString& text) {
  QString out = "\"";
  for (const QChar c : text) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '%') {
      out += "%%";
    } else {
      out += c;
    }
  }
  return out + '"';
}

}  // namespace

QString ToolRunner::Find(const QString& name) const { return QStandardPaths::findExecutable(name); }

bool ToolRunner::Run(const QString& program, const QStringList& arguments) {
  QProcess process;
  // Output is merged and standard input reads the null device, so the tool cannot wait for input.
  // After 60 seconds it is killed and counts as failed, as do a crash and a non-zero exit code.
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.setStandardInputFile(QProcess::nullDevice());
  process.start(program, arguments);
  if (!process.waitForFinished(60000)) {
    process.kill();
    process.waitForFinished();
    return false;
  }
  return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

FreedesktopAssociation::FreedesktopAssociation(ToolRunner* tools) : tools_(tools != nullptr ? tools : &ownTools_) {}

FreedesktopAssociation::~FreedesktopAssociation() = default;

QString FreedesktopAssociation::DataHome() { return BaseDirectory("XDG_DATA_HOME", ".local/share"); }

QString FreedesktopAssociation::ConfigHome() { return BaseDirectory("XDG_CONFIG_HOME", ".config"); }

QString FreedesktopAssociation::MimePackage(const FileAssociation& association) {
  // The glob of the lower-case extension matches every case; the upper-case one
  // is written as well, for readers that match case-sensitively.
  const QString lower = "*" + association.extension.toLower();
  const QString upper = "*" + association.extension.toUpper();
  QString xml;
  xml += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  xml += "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
  xml += QString("  <mime-type type=\"%1\">\n").arg(kGtrMimeType);
  xml += "    <comment>" + XmlEscaped(association.fileDescription) + "</comment>\n";
  xml += QString("    <icon name=\"%1\"/>\n").arg(kIconName);
  xml += "    <glob pattern=\"" + XmlEscaped(lower) + "\"/>\n";
  if (upper != lower) xml += "    <glob pattern=\"" + XmlEscaped(upper) + "\" case-sensitive=\"true\"/>\n";
  xml += "  </mime-type>\n";
  xml += "</mime-info>\n";
  return xml;
}

QString FreedesktopAssociation::ExecValue(const QString& program, const QString& paramString) {
  QString exec = QuotedArgument(program);
  // "%1" or "%L" stands for the file and becomes the %f field code, unquoted. Any other non-empty
  // parameter is added as one quoted argument, e.g. program /opt/a b with parameter -x gives
  // "/opt/a b" "-x". The whole line is then escaped once more as a desktop-entry string.
  if (paramString == "%1" || paramString == "%L") {
    exec += " %f";  // the file's path
  } else if (!paramString.isEmpty()) {
    exec += " " + QuotedArgument(paramString);
  }
  return StringValue(exec);
}

QString FreedesktopAssociation::DesktopEntry(const FileAssociation& association) {
  InitDesktopResources();
  QString entry = QString::fromUtf8(ReadResource(":/desktop/arvenor.desktop.in"));
  entry.replace("@EXEC@", ExecValue(association.openWith, association.paramString));
  return entry;
}

QString FreedesktopAssociation::WithDefaultApplication(const QString& mimeappsList, const QString& mimeType,
                                                       const QString& desktopId) {
  const QString group = "[Default Applications]";
  const QString line = mimeType + "=" + desktopId;
  QStringList lines = mimeappsList.split('\n');
  // Splitting text that ends in a newline leaves an empty last piece; dropping it keeps the
  // rejoined text from gaining a blank line on every call.
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();  // the final newline

  qsizetype groupAt = -1;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    if (lines[i].trimmed() == group) {
      groupAt = i;
      break;
    }
  }
  if (groupAt < 0) {
    // When the group is missing, it is appended, after a blank separator line unless the text is
    // empty or already ends blank.
    if (!lines.isEmpty() && !lines.back().trimmed().isEmpty()) lines << QString();
    lines << group << line;
    return lines.join('\n') + '\n';
  }
  // The group runs to the next line starting with "[", or to the end of the text.
  qsizetype end = groupAt + 1;
  while (end < lines.size() && !lines[end].trimmed().startsWith('[')) ++end;
  bool written = false;
  for (qsizetype i = groupAt + 1; i < end;) {
    const qsizetype equals = lines[i].indexOf('=');
    // A line is the type's when its text before the first "=", trimmed, equals the type; comments
    // and lines with no key are left alone. The first such line is replaced in place, and later
    // ones are removed, with end shrinking so the scan stays inside the group.
    const bool ours = !lines[i].trimmed().startsWith('#') && equals > 0 && lines[i].left(equals).trimmed() == mimeType;
    if (ours && !written) {
      lines[i] = line;
      written = true;
    } else if (ours) {
      lines.removeAt(i);  // a second line for the same type would be ambiguous
      --end;
      continue;
    }
    ++i;
  }
  if (!written) {
    // After the group's last line that is not blank.
    qsizetype at = end;
    while (at > groupAt + 1 && lines[at - 1].trimmed().isEmpty()) --at;
    lines.insert(at, line);
  }
  return lines.join('\n') + '\n';
}

bool FreedesktopAssociation::Register(const FileAssociation& association) {
  InitDesktopResources();
  const QString data = DataHome();
  const QString config = ConfigHome();

  // 1. The extension's type and its description.
  if (!WriteWhole(data + "/mime/packages/" + kMimePackageName, MimePackage(association).toUtf8())) return false;

  // 2. The type's icon, the program's own.
  for (const int size : kIconSizes) {
    const QString folder = QString("hicolor/%1x%1/apps/").arg(size);
    const QByteArray icon = ReadResource(":/icons/" + folder + kIconName + ".png");
    if (icon.isEmpty() || !WriteWhole(data + "/icons/" + folder + kIconName + ".png", icon)) return false;
  }
  const QByteArray scalable = ReadResource(QString(":/icons/hicolor/scalable/apps/") + kIconName + ".svg");
  if (scalable.isEmpty() ||
      !WriteWhole(data + "/icons/hicolor/scalable/apps/" + kIconName + ".svg", scalable)) {
    return false;
  }

  // 3. The open command.
  const QString applications = data + "/applications";
  if (!WriteWhole(applications + "/" + kDesktopId, DesktopEntry(association).toUtf8())) return false;

  // 4. The open command as the type's default.
  const QString mimeapps = config + "/mimeapps.list";
  QString current;
  // A missing mimeapps.list starts from empty text. An existing one that cannot be read stops the
  // registration instead, so its other entries are not overwritten.
  if (QFileInfo::exists(mimeapps)) {
    QFile file(mimeapps);
    if (!file.open(QIODevice::ReadOnly)) return false;
    current = QString::fromUtf8(file.readAll());
  }
  if (!WriteWhole(mimeapps, WithDefaultApplication(current, kGtrMimeType, kDesktopId).toUtf8())) return false;

  // The databases that the desktop reads, where this system has their tools.
  const QString updateMime = tools_->Find("update-mime-database");
  // A tool that is not found is skipped, but a tool that is found and fails makes the whole
  // registration return false.
  if (!updateMime.isEmpty() && !tools_->Run(updateMime, {data + "/mime"})) return false;
  const QString updateDesktop = tools_->Find("update-desktop-database");
  if (!updateDesktop.isEmpty() && !tools_->Run(updateDesktop, {applications})) return false;
  return true;
}

}  // namespace arvenor
