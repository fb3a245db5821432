#pragma once
// Qt's own texts (wizard and message-box buttons, file, print and preview
// dialogs) in the program's language, from the translations Qt ships
// (Debian: qt6-translations-l10n). Header-only, so that every Qt program and
// test of the project can call it without the platform library linking Qt.
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QString>
#include <QTranslator>

#include "platform/strings.h"

namespace pf {

// The locale name of Qt's catalogue for the program's language.
inline QString QtTranslationLocale(Lang lang) {
  return lang == Lang::Traditional ? QStringLiteral("zh_TW") : QStringLiteral("zh_CN");
}

// Installs Qt's catalogue for the current language on `app` (the translator is
// owned by the application). Call it before the first widget is made, since
// standard buttons take their texts when they are made. The installed
// translator, or null when the catalogue is not there: Qt's texts then stay
// English.
inline QTranslator* InstallQtTranslations(QCoreApplication* app) {
  if (!app) return nullptr;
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
