/*
 * Keeps at most one Qt translator installed for the process and swaps it when the language
 * changes.
 */
#include "talvano/l10n/toolkit_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace talvano {

// Defined here, like the destructor, because the header only forward-declares QTranslator and
// unique_ptr needs the full type to delete it.
ToolkitTranslations::ToolkitTranslations() = default;

ToolkitTranslations::~ToolkitTranslations() {
    if (_translator && QCoreApplication::instance()) {
        QCoreApplication::removeTranslator(_translator.get());
    }
}

bool ToolkitTranslations::use(const QString& localeName) {
    if (_translator && localeName == _localeName) {
        return true;
    }
    // The old translator goes before the new one is tried, so a failed load leaves Qt's English
    // texts and not the previous language.
    if (_translator) {
        QCoreApplication::removeTranslator(_translator.get());
        _translator.reset();
    }
    _localeName = localeName;
    // The toolkit's texts are written in English: English needs no file.
    if (localeName.isEmpty() || localeName.startsWith(QLatin1String("en"))) {
        return true;
    }
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QLocale(localeName), QStringLiteral("qt"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        return false;
    }
    // Qt does not take ownership of an installed translator; _translator keeps it alive.
    QCoreApplication::installTranslator(translator.get());
    _translator = std::move(translator);
    return true;
}

} // namespace talvano
