// What the window tests share: message boxes and the end of the program
// observed through the platform layer, and small trees in a temporary dir.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <utility>
#include <vector>

#include "startup/qt/platform.h"

namespace mirvel::testing {

struct Box {
  std::string text;
  int style;
};

class PlatformFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(temp_.isValid());
    platform::SetMessageSink([this](const std::string& text, int style) {
      boxes_.push_back({text, style});
      OnBox(text);
    });
    platform::SetEndHook([this] { ++ends_; });
  }
  void TearDown() override {
    platform::SetMessageSink({});
    platform::SetEndHook({});
  }
  virtual void OnBox(const std::string&) {}

  // A file under the temporary dir, made with its folders.
  std::string Write(const QString& relative, const QByteArray& bytes) {
    const QString path = temp_.filePath(relative);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return platform::ToNative(path);
  }
  std::string Dir(const QString& relative) {
    QDir().mkpath(temp_.filePath(relative));
    return platform::ToNative(temp_.filePath(relative));
  }
  std::string Path(const QString& relative) const {
    return platform::ToNative(temp_.filePath(relative));
  }

  QTemporaryDir temp_;
  std::vector<Box> boxes_;
  int ends_ = 0;
};

}  // namespace mirvel::testing
