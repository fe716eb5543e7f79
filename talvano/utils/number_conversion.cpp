#include "talvano/utils/number_conversion.h"

#include <QRegularExpression>

#include <optional>

namespace talvano {

namespace {

bool matches(const QString& text, const char* pattern) {
    return QRegularExpression(QLatin1String(pattern)).match(text).hasMatch();
}

// Group 1 of the pattern, or nothing.
std::optional<QString> group1(const QString& text, const char* pattern) {
    const QRegularExpressionMatch match = QRegularExpression(QLatin1String(pattern)).match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return match.captured(1);
}

} // namespace

QString toSipUri(const QString& number, const QString& domainName) {
    const QString sip = QStringLiteral("sip:");
    const QString at = QStringLiteral("@");
    if (matches(number, "^sip:(.+@.+)")) {
        return number;
    }
    if (matches(number, "^sip:(.+)")) {
        return number + at + domainName;
    }
    if (matches(number, "^(.+)@(.+)")) {
        return sip + number;
    }
    if (matches(number, "^(.+)@")) {
        return sip + number + domainName;
    }
    return sip + number + at + domainName;
}

QString toGuiUri(const QString& address) {
    const bool hasSip = address.contains(QLatin1String("sip:"));
    QString candidate = group1(address, hasSip ? "^.*sip:(.+)@" : "^(.+)@").value_or(address);
    if (candidate == QLatin1String("__callback")) {
        if (auto name = group1(address, "\"(.+)\".+<sip:")) {
            if (name->startsWith(QLatin1Char('8'))) {
                name->remove(0, 1);
            }
            candidate = *name;
        }
    }
    return candidate.remove(QLatin1String("sip:"));
}

bool isSafeCallTarget(const QString& target) {
    for (const QChar c : target) {
        // isSpace() takes in the line and paragraph separators.
        if (c.category() == QChar::Other_Control || c.isSpace()) {
            return false;
        }
    }
    return true;
}

} // namespace talvano
