#include "platform/json/json_text.h"

#include "platform/json/json_parse_error.h"

namespace platform {

namespace {

// nlohmann's messages quote what it read last ("last read: '...'", "number overflow parsing '...'"),
// which may be part of a secret: keep only the kind of fault.
std::string safeReason(const nlohmann::json::parse_error& error) {
    std::string text = error.what();
    if (const auto colon = text.find(": "); colon != std::string::npos)
        text.erase(0, colon + 2);
    if (const auto lastRead = text.find("; last read:"); lastRead != std::string::npos) {
        const auto next = text.find("; ", lastRead + 2);
        text.erase(lastRead, next == std::string::npos ? std::string::npos : next - lastRead);
    }
    return text;
}

} // namespace

namespace {

// Whether any value in the text is nested deeper than maxJsonNesting. Up to the first fault the
// parser would report, this sees the brackets exactly as the parser does.
bool nestedTooDeep(std::string_view utf8) {
    int depth = 0;
    bool inText = false;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        if (inText) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inText = false;
        } else if (c == '"') {
            inText = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxJsonNesting)
                return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

} // namespace

Json parseJson(std::string_view utf8) {
    try {
        // The parser itself keeps its own stack; only the values it builds are walked
        // recursively. The bounded parse is several times slower, so only a text that
        // nests too deep goes through it, which reports whichever fault comes first.
        if (!nestedTooDeep(utf8))
            return Json::parse(utf8.begin(), utf8.end());
        const Json::parser_callback_t bound = [](int depth, Json::parse_event_t event, Json&) {
            if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
                depth >= maxJsonNesting)
                throw JsonTooDeepError(maxJsonNesting);
            return true;
        };
        return Json::parse(utf8.begin(), utf8.end(), bound);
    } catch (const nlohmann::json::parse_error& error) {
        throw JsonParseError(error.byte, safeReason(error));
    } catch (const nlohmann::json::exception& error) {
        // A number too large for a double comes as out_of_range 406; its text quotes the number.
        throw JsonParseError(0, error.id == 406 ? "number out of range" : "unreadable value");
    }
}

Json parseJson(const QByteArray& utf8) {
    return parseJson(std::string_view(utf8.constData(), utf8.size()));
}

Json parseJson(const QString& text) {
    return parseJson(text.toUtf8());
}

std::string dumpJson(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

QByteArray dumpJsonBytes(const Json& value) {
    const std::string text = dumpJson(value);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

QString dumpJsonText(const Json& value) {
    const std::string text = dumpJson(value);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace platform
