#pragma once

#include <QString>

#include <memory>

class QTranslator;

namespace talvano {

// The toolkit's own texts (its file pickers, its standard buttons) in the interface's
// language, from the toolkit's installed translations. They are one set for the process:
// the main window's language chooses it.
class ToolkitTranslations {
public:
    ToolkitTranslations();
    ~ToolkitTranslations();
    ToolkitTranslations(const ToolkitTranslations&) = delete;
    ToolkitTranslations& operator=(const ToolkitTranslations&) = delete;

    // Installs the translations of `localeName` ("ru", "en"), replacing the ones before;
    // false when the toolkit has none for it (its own English texts then stay).
    bool use(const QString& localeName);
    QString localeName() const { return _localeName; }

private:
    std::unique_ptr<QTranslator> _translator;
    QString _localeName;
};

} // namespace talvano
