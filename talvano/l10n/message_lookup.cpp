/*
 * Builds the immutable catalogue of one locale from JSON. builtIn finds the embedded resource for
 * a name and hands its bytes to fromJson, which checks the whole table before it returns a
 * catalogue. Bad data therefore ends in an exception and not in a half-filled object, while an
 * unknown name is an ordinary null result.
 */
#include "talvano/l10n/message_lookup.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <stdexcept>

// The resource lives in a static library, so it is registered by hand before first use.
static int registerL10nResources() {
    // Qt requires this macro outside any namespace, which is why the function stands before the
    // namespace opens.
    Q_INIT_RESOURCE(l10n);
    return 0;
}

namespace talvano {

namespace {

// These are the category keywords ICU's plural rules return, so a form's key can be compared with
// ICU's answer directly.
const QStringList kPluralCategories = {QStringLiteral("zero"), QStringLiteral("one"),
                                       QStringLiteral("two"),  QStringLiteral("few"),
                                       QStringLiteral("many"), QStringLiteral("other")};

} // namespace

std::shared_ptr<const MessageLookup> MessageLookup::fromJson(const QByteArray& json,
                                                             const QString& expectedLocale) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        throw std::runtime_error("catalogue data is not a JSON object: " + error.errorString().toStdString());
    }
    const QJsonObject root = doc.object();
    // A missing or non-text locale reads as an empty string, so it fails this comparison for a
    // real locale name as well.
    if (root.value(QStringLiteral("locale")).toString() != expectedLocale) {
        throw std::runtime_error("catalogue data is not for locale " + expectedLocale.toStdString());
    }
    const QJsonValue messages = root.value(QStringLiteral("messages"));
    if (!messages.isObject()) {
        throw std::runtime_error("catalogue data has no messages");
    }
    auto lookup = std::make_shared<MessageLookup>();
    lookup->_localeName = expectedLocale;
    const QJsonObject table = messages.toObject();
    for (auto it = table.begin(); it != table.end(); ++it) {
        Message message;
        // A value is either a string, or an object of forms such as {"one": "…", "other": "…"}.
        if (it->isString()) {
            message.text = it->toString();
        } else if (it->isObject()) {
            const QJsonObject forms = it->toObject();
            for (auto form = forms.begin(); form != forms.end(); ++form) {
                if (!kPluralCategories.contains(form.key()) || !form->isString()) {
                    throw std::runtime_error("bad plural form of " + it.key().toStdString());
                }
                message.forms.insert(form.key(), form->toString());
            }
            // MessageCatalogue::plural falls back to this form when a category is missing. The
            // check also refuses an empty object, which isPlural would take for a plain text.
            if (!message.forms.contains(QStringLiteral("other"))) {
                throw std::runtime_error("plural message without other form: " + it.key().toStdString());
            }
        } else {
            throw std::runtime_error("bad message " + it.key().toStdString());
        }
        lookup->_messages.insert(it.key(), std::move(message));
    }
    return lookup;
}

std::shared_ptr<const MessageLookup> MessageLookup::builtIn(const QString& localeName) {
    if (localeName != QLatin1String("en") && localeName != QLatin1String("ru")) {
        return nullptr;
    }
    // The static's initialiser runs on the first call that gets here, so registration happens once
    // and before the file is opened.
    static const int registered = registerL10nResources();
    (void)registered;
    QFile file(QStringLiteral(":/talvano/l10n/catalogue_%1.json").arg(localeName));
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("built-in catalogue missing: " + localeName.toStdString());
    }
    return fromJson(file.readAll(), localeName);
}

// The pointer leads into the catalogue's own table and is valid as long as the catalogue lives.
const MessageLookup::Message* MessageLookup::find(const QString& key) const {
    const auto it = _messages.constFind(key);
    return it == _messages.cend() ? nullptr : &it.value();
}

} // namespace talvano
