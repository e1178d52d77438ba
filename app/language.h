// Choosing the user-interface language and installing the toolkit's and the
// application's translation catalogues for it.
#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <optional>

class QTranslator;

namespace quintara {

// The locale named by the first preferred language, with "-" turned into "_"
// and nothing else changed; the system locale when there is no preference.
// Later entries are never looked at.
QLocale choose_locale(const std::optional<QStringList>& preferred_languages);

// The locale's name up to its first "_" ("ja" for ja_JP).
QString lang_code(const QLocale& locale);

// Loads the toolkit's "qtbase" catalogue for `locale` into `translator` and
// installs it whatever the load gave; then loads the application's catalogue
// for the locale's language code from the resources directory into
// `translator_app` and installs it only if it loaded. Needs the application
// object. Returns whether the application's catalogue was installed.
bool install_translations(const QLocale& locale, QTranslator& translator,
                          QTranslator& translator_app);

} // namespace quintara
