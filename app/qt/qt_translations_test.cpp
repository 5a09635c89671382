// Qt's own texts follow the user's locale: the box that ends a pass shows
// "确定" under zh_CN, as Debian's Qt translations say it, and "OK" otherwise.
#include "app/qt/qt_translations.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLocale>
#include <QMessageBox>
#include <cstdlib>
#include <optional>

namespace fenmarrow {
namespace {

TEST(QtTranslations, TheBoxButtonSpeaksTheUsersLanguage) {
  static const struct {
    const char* label;
    QLocale locale;
    bool loads;
    const char* ok;
  } kCases[] = {
      {"Simplified Chinese", QLocale(QLocale::Chinese, QLocale::China), true, "确定"},
      {"English", QLocale(QLocale::English, QLocale::UnitedStates), false, "OK"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    // No display needed, and a fresh application each time, so that no
    // translation of the case before stays installed.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int argc = 1;
    char name[] = "qt_translations_test";
    char* argv[] = {name, nullptr};
    std::optional<QApplication> application;
    application.emplace(argc, argv);
    EXPECT_EQ(LoadQtTranslations(*application, c.locale), c.loads);
    QMessageBox box(QMessageBox::Information, QStringLiteral("信息："), QStringLiteral("Done"),
                    QMessageBox::Ok);
    const QAbstractButton* ok = box.button(QMessageBox::Ok);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text().remove(QLatin1Char('&')).toStdString(), c.ok);
  }
}

}  // namespace
}  // namespace fenmarrow
