#include "talvano/utils/number_conversion.h"

#include <QRegularExpression>

#include <optional>

namespace talvano {

namespace {

bool matches(const QString& text, const char* pattern) {
    return QRegularExpression(QLatin1String(pattern)).match(text).hasMatch();
}

// An unpaired surrogate (pasted from a broken source) makes every pattern fail and would turn
// into "?" on the way to the engine; it becomes U+FFFD, so the rules still apply to the rest.
QString wellFormed(const QString& text) {
    if (text.isValidUtf16()) {
        return text;
    }
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out[i].isHighSurrogate() && i + 1 < out.size() && out[i + 1].isLowSurrogate()) {
            ++i;
        } else if (out[i].isSurrogate()) {
            out[i] = QChar::ReplacementCharacter;
        }
    }
    return out;
}

} // namespace

QString toSipUri(const QString& typed, const QString& domainName) {
    const QString number = wellFormed(typed);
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

// The address is read by scans rather than backtracking patterns: a pattern such as
// "\"(.+)\".+<sip:" restarts at every quote, and an address from the engine may hold thousands.
// The scans give the patterns' results; their dot does not match "\n", the only line break
// they know, so every match stays within one line.
namespace {

using Index = qsizetype;

constexpr QChar lineBreak = QLatin1Char('\n');

// End of the line that starts at `from`.
Index lineEnd(QStringView text, Index from) {
    const Index end = text.indexOf(lineBreak, from);
    return end < 0 ? text.size() : end;
}

// Last start of `needle` within [from, to) whose whole needle lies there, or -1.
Index lastIn(QStringView text, QStringView needle, Index from, Index to) {
    if (to - from < needle.size()) {
        return -1;
    }
    const Index at = text.first(to).lastIndexOf(needle, to - needle.size());
    return at >= from ? at : -1;
}

// Group 1 of "^.*sip:(.+)@": from after the last "sip:" to the last "@" after it, on the first line.
std::optional<QString> afterLastSip(QStringView address) {
    const Index end = lineEnd(address, 0);
    const Index at = lastIn(address, u"@", 0, end);
    // The group holds at least one character: "sip:" ends before at - 1.
    const Index sip = at < 0 ? -1 : lastIn(address, u"sip:", 0, at - 1);
    if (sip < 0) {
        return std::nullopt;
    }
    return address.sliced(sip + 4, at - sip - 4).toString();
}

// Group 1 of "^(.+)@": everything before the last "@" of the first line.
std::optional<QString> beforeLastAt(QStringView address) {
    const Index at = lastIn(address, u"@", 0, lineEnd(address, 0));
    if (at < 1) {
        return std::nullopt;
    }
    return address.first(at).toString();
}

// Group 1 of "\"(.+)\".+<sip:" at its leftmost match: on the first line that has one, from
// after its first quote to the last quote that still leaves a character before its last "<sip:".
std::optional<QString> quotedName(QStringView address) {
    for (Index start = 0; start <= address.size();) {
        const Index end = lineEnd(address, start);
        const Index open = address.first(end).indexOf(QLatin1Char('"'), start);
        const Index sip = open < 0 ? -1 : lastIn(address, u"<sip:", open, end);
        const Index close = sip < 0 ? -1 : lastIn(address, u"\"", open + 2, sip - 1);
        if (close >= 0) {
            return address.sliced(open + 1, close - open - 1).toString();
        }
        start = end + 1;
    }
    return std::nullopt;
}

} // namespace

QString toGuiUri(const QString& address) {
    const bool hasSip = address.contains(QLatin1String("sip:"));
    QString candidate = (hasSip ? afterLastSip(address) : beforeLastAt(address)).value_or(address);
    if (candidate == QLatin1String("__callback")) {
        if (auto name = quotedName(address)) {
            if (name->startsWith(QLatin1Char('8'))) {
                name->remove(0, 1);
            }
            candidate = *name;
        }
    }
    return candidate.remove(QLatin1String("sip:"));
}

std::optional<QString> callTargetUri(const QString& number, const QString& domainName) {
    // The domain is the session's claim, not checked anywhere before: check what goes out.
    QString uri = toSipUri(number, domainName);
    if (!isSafeCallTarget(uri)) {
        return std::nullopt;
    }
    return uri;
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
