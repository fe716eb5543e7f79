/*
 * Turns the body of a failed PBX answer into two lists, one for errors of request fields and one
 * for the rest. The constructor does all parsing and either fills both lists or throws
 * ApiReturnedCodeException, so callers must expect either type when constructing this one. The two
 * getters then only search those lists.
 */
#include "talvano/exceptions/api_returned_code_with_details_exception.h"

#include "talvano/exceptions/api_returned_code_exception.h"

#include "platform/json/json_error.h"
#include "platform/json/json_instances.h"
#include "platform/json/json_text.h"

namespace talvano {

namespace {

using Json = nlohmann::ordered_json;

QString text(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

} // namespace

ApiReturnedCodeWithDetailsException::ApiReturnedCodeWithDetailsException(const QString& body, int status)
    : code(status) {
    Json parsed;
    try {
        // Bounded nesting: the error body comes from outside.
        parsed = platform::parseJson(body);
    } catch (const platform::JsonError&) {
        throw ApiReturnedCodeException(status);
    } catch (const Json::exception&) {
        throw ApiReturnedCodeException(status);
    }
    // The order matters: contains() runs before operator[], which on a non-const object would
    // insert a missing key as null.
    if (!parsed.is_object() || !parsed.contains("errors") || !parsed["errors"].is_object()) {
        throw ApiReturnedCodeException(status);
    }
    // {"errors":{"login":{"required":"Missing"},"captcha_image":"abc"}} gives one field entry,
    // login, holding one error, and one other error. Values that are neither object nor text are
    // skipped, and an empty "errors" object leaves both lists empty.
    for (const auto& [key, value] : parsed["errors"].items()) {
        if (value.is_object()) {
            FieldErrors entry{text(key), {}};
            for (const auto& [innerKey, innerValue] : value.items()) {
                // One inner value that is not text rejects the whole body, including entries
                // already collected.
                if (!innerValue.is_string()) {
                    throw ApiReturnedCodeException(status);
                }
                entry.errors.append(ErrorData{text(innerKey), text(innerValue.get<std::string>())});
            }
            fieldErrors.append(entry);
        } else if (value.is_string()) {
            otherErrors.append(ErrorData{text(key), text(value.get<std::string>())});
        }
    }
}

std::optional<FieldErrors> ApiReturnedCodeWithDetailsException::getFieldErrors(const QString& field) const {
    for (const auto& entry : fieldErrors) {
        if (entry.field.compare(field, Qt::CaseInsensitive) == 0) {
            return entry;
        }
    }
    return std::nullopt;
}

std::optional<ErrorData> ApiReturnedCodeWithDetailsException::getOtherError() const {
    for (const auto& entry : otherErrors) {
        if (entry.code.compare(QLatin1String("captcha_image"), Qt::CaseInsensitive) == 0) {
            return entry;
        }
    }
    return std::nullopt;
}

} // namespace talvano
