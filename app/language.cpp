// Language choice and translation catalogues.
#include "app/language.h"

#include "platform/locations.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

namespace quintara {

QLocale choose_locale(const std::optional<QStringList>& preferred_languages)
{
    // An empty list counts as no preference, which also keeps first() off an empty list.
    if (!preferred_languages || preferred_languages->isEmpty())
        return QLocale::system();
    QString name = preferred_languages->first();
    name.replace(u'-', u'_');
    // A name QLocale does not recognise gives the C locale, for which lang_code() returns "C".
    return QLocale(name);
}

QString lang_code(const QLocale& locale)
{
    const QString name = locale.name();
    return name.left(name.indexOf(u'_')); // left(-1) is the whole name
}

bool install_translations(const QLocale& locale, QTranslator& translator,
                          QTranslator& translator_app)
{
    (void)translator.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    // Installed first because Qt searches the latest translator first, so the application's texts
    // win over the toolkit's.
    QCoreApplication::installTranslator(&translator);

    const QFileInfo catalogue(
        resource_path(QStringLiteral("quintara_") + lang_code(locale) + QStringLiteral(".qm")));
    QString name = catalogue.fileName();
    if (name.endsWith(QStringLiteral(".qm")))
        name.chop(3);
    // load() adds ".qm" itself and also tries names shortened at "_": without quintara_ja.qm, a
    // quintara.qm would still count as loaded.
    if (!translator_app.load(name, catalogue.path()))
        return false;
    QCoreApplication::installTranslator(&translator_app);
    return true;
}

} // namespace quintara
