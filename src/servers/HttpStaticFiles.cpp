#include "servers/HttpStaticFiles.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

bool IsHiddenHttpPath(const QString& relative) {
  static const QRegularExpression secret(
      QStringLiteral(R"(\.ini$|\.ini\.|\.db$|\.xml$|\.conf$|\.rpt$|\.log$|^key$)"),
      QRegularExpression::CaseInsensitiveOption);
  const QStringList names = relative.split('/', Qt::SkipEmptyParts);
  return std::any_of(names.begin(), names.end(), [](const QString& name) {
    return name.startsWith('.') || secret.match(name).hasMatch();
  });
}

QString HttpServableFile(const QString& home, const QByteArray& requestPath) {
  const QString relative = QString::fromUtf8(requestPath);
  if (relative.contains(QChar(0)) || IsHiddenHttpPath(relative)) // also every "." and ".."
    return {};
  QFileInfo info(home + '/' + relative.split('/', Qt::SkipEmptyParts).join('/'));
  if (info.isDir())
    info.setFile(info.filePath() + "/index.html");
  const QString real = info.canonicalFilePath();
  if (!real.startsWith(home + '/') || !QFileInfo(real).isFile())
    return {};
  return IsHiddenHttpPath(real.mid(home.size() + 1)) ? QString() : real;
}
