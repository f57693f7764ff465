#pragma once
// The settings store: what the original kept in registry values and the application profile.
//
// One INI file (QSettings) holds both. A registry value is addressed by its key path and value
// name ("Software\TAVMOSOFT\VornZUD", "LANG"); a profile value by section and entry. The file is
// "settings.ini" in the program folder unless setFile() names another; until there is a program
// folder, reads answer their defaults and writes are dropped. Safe to use from any thread.

#include <QByteArray>
#include <QString>
#include <QVariant>

class SettingsStore {
public:
  static QString file();
  // An empty path makes the store follow the program folder again.
  static void setFile(const QString& path);

  // Earlier versions kept one file for the user: the store takes it over, private, when it has no
  // file of its own yet. False when there was nothing to take or it could not be written.
  static bool AdoptEarlierFile(const QString& earlier);

  static QVariant value(const QString& key, const QVariant& defaultValue = {});
  static void setValue(const QString& key, const QVariant& value);
  static bool contains(const QString& key);
  static void remove(const QString& key);

  // Registry values.
  static QString registryKey(const QString& keyPath, const QString& valueName);
  static bool RegQueryString(const QString& keyPath, const QString& valueName, QString* out);
  static void RegSetString(const QString& keyPath, const QString& valueName, const QString& value);

  // Application profile.
  static int GetProfileInt(const QString& section, const QString& entry, int defaultValue);
  static QString GetProfileString(const QString& section, const QString& entry,
                                  const QString& defaultValue = {});
  static bool GetProfileBinary(const QString& section, const QString& entry, QByteArray* out);
  static void WriteProfileInt(const QString& section, const QString& entry, int value);
  static void WriteProfileString(const QString& section, const QString& entry,
                                 const QString& value);
  static void WriteProfileBinary(const QString& section, const QString& entry,
                                 const QByteArray& value);
};
