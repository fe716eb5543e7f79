/*
 * Reads an integer field given as decimal text or as a JSON integer, and writes it as text, which
 * the reader accepts again.
 */
#include "parlokit/bindings/int_native_json_converter.h"

#include "parlokit/bindings/native_errors.h"

#include <charconv>
#include <limits>
#include <string>

namespace parlokit {

int IntNativeJsonConverter::fromJson(const platform::Json& value) {
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        const char* begin = text.data();
        const char* end = begin + text.size();
        // from_chars takes a minus sign but no plus, so "+7" is parsed from the 7.
        if (begin != end && *begin == '+')
            ++begin;
        int out = 0;
        auto [ptr, ec] = std::from_chars(begin, end, out);
        // The whole text must be used up: "12a" stops at the a, and "2147483648" sets ec because
        // it does not fit.
        if (text.empty() || ec != std::errc() || ptr != end)
            throw FormatError("The engine's value is not a decimal integer.");
        return out;
    }
    if (value.is_number_integer()) {
        const auto n = value.get<int64_t>();
        if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
            throw FormatError("The engine's integer is out of range.");
        return static_cast<int>(n);
    }
    throw TypeError("The engine's value is neither a text nor an integer.");
}

platform::Json IntNativeJsonConverter::toJson(int value) {
    return std::to_string(value);
}

} // namespace parlokit
