#pragma once
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

// A copy of a program that installs the crash report, under name in a folder of its own, run
// with one argument and that folder as its runtime folder, where its report lands.
class CrashingProgram {
public:
  CrashingProgram(const QString& program, const QString& name) : path_(dir_.filePath(name)) {
    QFile::copy(program, path_);
    QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile file(path_);
    file.open(QIODevice::ReadOnly);
    image_ = file.readAll();
  }

  // Runs it; true when it ended by a crash rather than by returning.
  bool Crash(const QString& mode, bool trace = false) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (trace)
      environment.insert("VORNZUD_TRACE", "1");
    environment.insert("XDG_RUNTIME_DIR", runtimeDir_.isEmpty() ? dir_.path() : runtimeDir_);
    if (!tempDir_.isNull())
      environment.insert("TMPDIR", tempDir_);
    if (runtimeDir_ == "-")
      environment.remove("XDG_RUNTIME_DIR");
    process.setProcessEnvironment(environment);
    process.start(path_, {mode});
    process.waitForFinished(30000);
    errors_ = process.readAllStandardError();
    return !(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0);
  }

  // The runtime folder the next run is given ("-": none) and its temporary folder.
  void SetFolders(const QString& runtimeDir, const QString& tempDir = QString()) {
    runtimeDir_ = runtimeDir;
    tempDir_ = tempDir;
  }
  QString Path() const { return path_; }
  QString Folder() const { return dir_.path(); }
  QByteArray Errors() const { return errors_; }
  // The reports written so far, for a name without an extension.
  QString ReportText() const {
    QFile file(path_ + ".RPT");
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()),
                              bytes.size() / 2);
  }
  bool Unchanged() const {
    QFile file(path_);
    return file.open(QIODevice::ReadOnly) && file.readAll() == image_;
  }

private:
  QTemporaryDir dir_;
  QString path_;
  QByteArray image_;
  QString runtimeDir_, tempDir_;
  QByteArray errors_;
};
