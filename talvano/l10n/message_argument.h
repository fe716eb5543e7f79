#pragma once

#include <QString>

#include <concepts>
#include <type_traits>

namespace talvano {

// One positional argument of a message in its text form. Integers are written as
// plain decimal digits (no grouping, whatever the locale); texts go in unchanged.
class MessageArgument {
public:
    MessageArgument(const QString& text) : _text(text) {}
    MessageArgument(const char* text) : _text(QString::fromUtf8(text)) {}

    template <typename T>
    requires(std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char>) MessageArgument(T value) {
        if constexpr (std::is_signed_v<T>) {
            _text = QString::number(static_cast<qlonglong>(value));
        } else {
            _text = QString::number(static_cast<qulonglong>(value));
        }
    }

    const QString& text() const { return _text; }

private:
    QString _text;
};

} // namespace talvano
