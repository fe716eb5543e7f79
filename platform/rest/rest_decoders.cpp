#include "platform/rest/rest_decoders.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace platform {

nlohmann::ordered_json RestDecoders::parseJson(const QString& text) {
    try {
        return nlohmann::ordered_json::parse(text.toStdString());
    } catch (const nlohmann::ordered_json::parse_error& e) {
        throw RestError(
            RestErrorKind::decoding,
            QStringLiteral("answer body is not JSON (byte %1)").arg(static_cast<qulonglong>(e.byte)));
    }
}

QString RestDecoders::typeName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    return QString::fromLatin1(status == 0 && demangled ? demangled.get() : type.name());
}

std::any RestDecoders::invoke(const AnyReader& reader, const nlohmann::ordered_json& json,
                              const std::type_info& type) {
    try {
        return reader(json);
    } catch (const RestError&) {
        throw;
    } catch (const std::exception& e) {
        throw RestError(
            RestErrorKind::decoding,
            QStringLiteral("cannot read %1: %2").arg(typeName(type), QString::fromUtf8(e.what())));
    }
}

} // namespace platform
