#pragma once
// Widget tests read the skin that the build generated (VZ_SKIN_DIR) or skins of their own.

#include "support/TestPaths.h"
#include "widgets/SkinLayout.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class GeneratedSkin : public testing::Test {
protected:
  void SetUp() override { Skin::SetFolder(VZ_SKIN_DIR); }
  void TearDown() override { Skin::SetFolder(QString()); }
};

// A skin folder of the test's own, with files written into its "main/".
class OwnSkin : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QDir(dir_.path()).mkpath("main");
    Skin::SetFolder(dir_.path());
  }
  void TearDown() override { Skin::SetFolder(QString()); }

  void writeMain(const QString& name, const QByteArray& text) {
    QFile file(dir_.path() + "/main/" + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
  }
  QString mainPath(const QString& name) const { return dir_.path() + "/main/" + name; }

private:
  QTemporaryDir dir_;
};
