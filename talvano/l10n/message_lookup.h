#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>

namespace talvano {

// The catalogue of one locale: message key to message, built once from its data
// file and never changed afterwards.
class MessageLookup {
public:
    // A plain text (constant or with {0}..{2} placeholders) or, for a plural
    // message, its forms by plural category ("zero", "one", "few", "many", "other").
    struct Message {
        QString text;
        QHash<QString, QString> forms;

        bool isPlural() const { return !forms.isEmpty(); }
    };

    // Parses a catalogue data file; throws std::runtime_error when the data is not
    // a catalogue of expectedLocale.
    static std::shared_ptr<const MessageLookup> fromJson(const QByteArray& json,
                                                         const QString& expectedLocale);

    // The built-in catalogue of "en" or "ru"; nullptr for any other name.
    static std::shared_ptr<const MessageLookup> builtIn(const QString& localeName);

    const QString& localeName() const { return _localeName; }
    const Message* find(const QString& key) const;
    qsizetype size() const { return _messages.size(); }
    QList<QString> keys() const { return _messages.keys(); }

private:
    QString _localeName;
    QHash<QString, Message> _messages;
};

} // namespace talvano
