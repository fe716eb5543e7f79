/*
 * Implements the checked reads and the equality of a value held in a variant. The kind is the
 * variant's index, so the Kind enumerators and the variant's alternatives must stay in the same
 * order. Reads test the alternative they want and end in throwWrongKind when it is not there.
 * Equality goes down through lists and maps, and leaves records to a comparison function captured
 * when the record was made.
 */
#include "platform/store/store_value.h"

#include "platform/store/store_error.h"

namespace platform {

// The list moves into a shared constant object, so copying the value copies a pointer and not the
// elements.
StoreValue::StoreValue(List value) : _value(std::make_shared<const List>(std::move(value))) {}

StoreValue::StoreValue(Map value) : _value(std::make_shared<const Map>(std::move(value))) {}

QString StoreValue::kindName(Kind kind) {
    switch (kind) {
    case Kind::null:
        return QStringLiteral("null");
    case Kind::integer:
        return QStringLiteral("integer");
    case Kind::floating:
        return QStringLiteral("double");
    case Kind::flag:
        return QStringLiteral("flag");
    case Kind::text:
        return QStringLiteral("text");
    case Kind::list:
        return QStringLiteral("list");
    case Kind::map:
        return QStringLiteral("map");
    case Kind::dateTime:
        return QStringLiteral("date-time");
    case Kind::linkList:
        return QStringLiteral("link list");
    case Kind::record:
        return QStringLiteral("record");
    }
    // Reached only for a number outside the enumeration.
    return QStringLiteral("unknown");
}

// Never returns, which is why the reads below need no return statement after calling it.
void StoreValue::throwWrongKind(const char* expected) const {
    throw StoreError(QStringLiteral("Expected a stored %1, found %2.")
                         .arg(QString::fromLatin1(expected), kindName(kind())));
}

std::int64_t StoreValue::toInteger() const {
    if (const auto* value = std::get_if<std::int64_t>(&_value)) {
        return *value;
    }
    throwWrongKind("integer");
}

double StoreValue::toDouble() const {
    if (const auto* value = std::get_if<double>(&_value)) {
        return *value;
    }
    // Integers beyond 2^53 may be rounded: 9007199254740993 reads as 9007199254740992.
    if (const auto* value = std::get_if<std::int64_t>(&_value)) {
        return static_cast<double>(*value);
    }
    throwWrongKind("double");
}

bool StoreValue::toBool() const {
    if (const auto* value = std::get_if<bool>(&_value)) {
        return *value;
    }
    throwWrongKind("flag");
}

QString StoreValue::toText() const {
    if (const auto* value = std::get_if<QString>(&_value)) {
        return *value;
    }
    throwWrongKind("text");
}

const StoreValue::List& StoreValue::toList() const {
    if (const auto* value = std::get_if<std::shared_ptr<const List>>(&_value)) {
        // The first star reaches the shared pointer, the second the list. The reference stays
        // valid only while this value or a copy of it keeps the list alive.
        return **value;
    }
    throwWrongKind("list");
}

const StoreValue::Map& StoreValue::toMap() const {
    if (const auto* value = std::get_if<std::shared_ptr<const Map>>(&_value)) {
        return **value;
    }
    throwWrongKind("map");
}

StoreDateTime StoreValue::toDateTime() const {
    if (const auto* value = std::get_if<StoreDateTime>(&_value)) {
        return *value;
    }
    throwWrongKind("date-time");
}

const StoreLinkList& StoreValue::toLinkList() const {
    if (const auto* value = std::get_if<StoreLinkList>(&_value)) {
        return *value;
    }
    throwWrongKind("link list");
}

std::type_index StoreValue::recordType() const {
    if (const auto* holder = std::get_if<Record>(&_value)) {
        return holder->type;
    }
    return std::type_index(typeid(void));
}

bool StoreValue::operator==(const StoreValue& other) const {
    if (_value.index() != other._value.index()) {
        return false;
    }
    switch (kind()) {
    case Kind::null:
        return true;
    case Kind::integer:
        return toInteger() == other.toInteger();
    case Kind::floating:
        // Plain double comparison: NaN does not equal itself, and 0.0 equals -0.0.
        return std::get<double>(_value) == std::get<double>(other._value);
    case Kind::flag:
        return toBool() == other.toBool();
    case Kind::text:
        return toText() == other.toText();
    case Kind::list:
        return toList() == other.toList();
    case Kind::map:
        return toMap() == other.toMap();
    case Kind::dateTime:
        return toDateTime() == other.toDateTime();
    case Kind::linkList:
        return toLinkList() == other.toLinkList();
    case Kind::record: {
        const auto& a = std::get<Record>(_value);
        const auto& b = std::get<Record>(other._value);
        // The types must match before `equals` runs, because it casts both untyped pointers to the
        // type of the left record.
        if (a.type != b.type) {
            return false;
        }
        // Copies of one record share the object and are equal at once, even when its type has no
        // comparison.
        if (a.object == b.object) {
            return true;
        }
        // Without a comparison function, two separately made records count as different whatever
        // they contain.
        return a.equals != nullptr && a.equals(a.object.get(), b.object.get());
    }
    }
    return false;
}

} // namespace platform
