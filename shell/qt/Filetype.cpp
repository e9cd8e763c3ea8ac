/*
 * Installs the document type for the current user: RegisterFileType puts the program's path into
 * the desktop entry from the resources, writes it with the MIME description and the icon, then
 * starts the tools that refresh the desktop's caches.
 */
#include "shell/qt/Filetype.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

bool WriteFile(const QString& path, const QByteArray& data) {
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(data);
  return file.commit();
}

QByteArray ReadResource(const QString& name) {
  QFile f(name);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

}  // namespace

bool RegisterFileType(const QString& programPath) {
  QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (data.isEmpty()) return false;
  QString entry = data + "/applications/tessivane-calc.desktop";
  if (QFile::exists(entry)) return false;

  QByteArray desktop = ReadResource(":/tessivane-calc.desktop");
  QString command = programPath;
  // A path with a space would otherwise be split into several arguments of the Exec line.
  if (command.contains(' ')) command = '"' + command + '"';
  desktop.replace("Exec=tessivane-calc %f", "Exec=" + command.toUtf8() + " %f");
  // The desktop entry goes last because its presence marks the job as done: when an earlier write
  // fails it stays missing, and the next call tries again.
  bool ok =
      WriteFile(data + "/mime/packages/tessivane-kxm.xml", ReadResource(":/tessivane-kxm.xml")) &&
      WriteFile(data + "/icons/hicolor/scalable/apps/tessivane-calc.svg",
                ReadResource(":/icons/tessivane.svg")) &&
      WriteFile(entry, desktop);
  if (!ok) return false;
  // Refresh the desktop's caches; missing tools are no fault.
  QProcess::startDetached("update-mime-database", {data + "/mime"});
  QProcess::startDetached("update-desktop-database", {data + "/applications"});
  return true;
}
