#pragma once
// Qt's own texts (wizard and message-box buttons, file, print and preview
// dialogs) in the program's language, from the translations Qt ships
// (Debian: qt6-translations-l10n). Header-only, so that every Qt program and
// test of the project can call it without the platform library linking Qt.
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QString>
#include <QTranslator>
#include <cstdlib>

#include "platform/strings.h"

namespace pf {

// The locale name of Qt's catalogue for the program's language.
inline QString QtTranslationLocale(Lang lang) {
  return lang == Lang::Traditional ? QStringLiteral("zh_TW") : QStringLiteral("zh_CN");
}

// Qt's texts that its shipped catalogue leaves in English (the file dialog's
// type of a folder), from the string table in the language of the moment.
class ProgramQtTexts : public QTranslator {
 public:
  using QTranslator::QTranslator;
  static constexpr int kStrFolder = 70631;  // "文件夹"
  QString translate(const char* context, const char* source, const char* = nullptr, int = -1) const override {
    if (source && qstrcmp(source, "Folder") == 0 &&
        (qstrcmp(context, "QAbstractFileIconProvider") == 0 || qstrcmp(context, "QFileSystemModel") == 0))
      return QString::fromStdString(LoadStr(kStrFolder));
    return {};
  }
  bool isEmpty() const override { return false; }
};

// Qt writes dates (the file dialog's modification times) in the system
// locale, which it reads from the environment once: the program's language
// decides their form. Call before the application object is made. A locale
// the user forces for everything (LC_ALL) stays.
inline void PrepareQtLocale() {
  if (const char* all = std::getenv("LC_ALL"); all && *all) return;
  qputenv("LC_TIME", QtTranslationLocale(GetLanguage()).toLatin1() + ".UTF-8");
}

// Installs Qt's catalogue for the current language on `app` (the translator is
// owned by the application), and makes that language the application's
// locale, so that Qt names file types and writes numbers in it. Call it
// before the first widget is made, since standard buttons take their texts
// when they are made. The installed
// translator, or null when the catalogue is not there: Qt's texts then stay
// English.
inline QTranslator* InstallQtTranslations(QCoreApplication* app) {
  if (!app) return nullptr;
  QLocale::setDefault(QLocale(QtTranslationLocale(GetLanguage())));
  if (!app->findChild<ProgramQtTexts*>()) QCoreApplication::installTranslator(new ProgramQtTexts(app));
  const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  auto* tr = new QTranslator(app);
  if (!tr->load(QStringLiteral("qtbase_") + QtTranslationLocale(GetLanguage()), dir)) {
    delete tr;
    return nullptr;
  }
  QCoreApplication::installTranslator(tr);
  return tr;
}

}  // namespace pf
