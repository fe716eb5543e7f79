/*
 * Does the work of RestDecoders that needs no template: parsing text, naming types and running
 * readers. decodeBody() hands the result of parseJson() to decode(), which looks up the reader of
 * the type and runs it through invoke(). Faults in the text or in its values thus reach the caller
 * as RestError.
 */
#include "platform/rest/rest_decoders.h"

#include "platform/json/json_error.h"
#include "platform/json/json_parse_error.h"
#include "platform/json/json_text.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace platform {

nlohmann::ordered_json RestDecoders::parseJson(const QString& text) {
    try {
        // The qualified name is needed; a bare parseJson would call this method again.
        return platform::parseJson(text);
    } catch (const JsonParseError& e) {
        // The reason names the kind of fault only (also for nesting beyond the bound).
        throw RestError(
            RestErrorKind::decoding,
            QStringLiteral("answer body is not JSON: %1").arg(QString::fromStdString(e.reason())));
    }
}

QString RestDecoders::typeName(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle() returns memory from malloc, so free() has to release it. When it fails, the
    // raw name is used.
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    return QString::fromLatin1(status == 0 && demangled ? demangled.get() : type.name());
}

std::any RestDecoders::invoke(const AnyReader& reader, const nlohmann::ordered_json& json,
                              const std::type_info& type) {
    // The order of the handlers matters. A RestError keeps its own kind, such as noDecoder from a
    // nested decode. The JSON library's exceptions derive from std::exception, so they must be
    // caught before the last handler, which copies the text.
    try {
        return reader(json);
    } catch (const RestError&) {
        throw;
    } catch (const JsonError& e) {
        throw RestError(
            RestErrorKind::decoding,
            QStringLiteral("cannot read %1: %2").arg(typeName(type), QString::fromUtf8(e.what())));
    } catch (const nlohmann::ordered_json::exception&) {
        // Its text may quote what was read (out_of_range quotes the number).
        throw RestError(RestErrorKind::decoding,
                        QStringLiteral("cannot read %1: unreadable value").arg(typeName(type)));
    } catch (const std::exception& e) {
        throw RestError(
            RestErrorKind::decoding,
            QStringLiteral("cannot read %1: %2").arg(typeName(type), QString::fromUtf8(e.what())));
    }
}

} // namespace platform
