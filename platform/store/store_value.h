#pragma once

#include "platform/store/store_date_time.h"
#include "platform/store/store_link_list.h"

#include <QString>

#include <concepts>
#include <cstdint>
#include <map>
#include <memory>
#include <typeindex>
#include <variant>
#include <vector>

namespace platform {

// One value of a box: null, integer, double, flag, text, list, text-keyed map, date-time,
// link list, or a record of a registered type. Copies are cheap: lists, maps and records are
// shared and never changed after they are made.
class StoreValue {
public:
    enum class Kind { null, integer, floating, flag, text, list, map, dateTime, linkList, record };
    using List = std::vector<StoreValue>;
    using Map = std::map<QString, StoreValue>;

    StoreValue() = default;
    StoreValue(std::nullptr_t) {}
    StoreValue(int value) : _value(std::int64_t{value}) {}
    StoreValue(long value) : _value(std::int64_t{value}) {}
    StoreValue(long long value) : _value(std::int64_t{value}) {}
    StoreValue(double value) : _value(value) {}
    StoreValue(bool value) : _value(value) {}
    StoreValue(const QString& value) : _value(value) {}
    StoreValue(const char* value) : _value(QString::fromUtf8(value)) {}
    StoreValue(List value);
    StoreValue(Map value);
    StoreValue(const StoreDateTime& value) : _value(value) {}
    StoreValue(StoreLinkList value) : _value(std::move(value)) {}

    // A record of an application type; it is written by the adapter registered for T.
    template <class T> static StoreValue record(T object) {
        StoreValue value;
        Record holder;
        holder.type = std::type_index(typeid(T));
        holder.object = std::make_shared<const T>(std::move(object));
        if constexpr (std::equality_comparable<T>) {
            holder.equals = [](const void* a, const void* b) {
                return *static_cast<const T*>(a) == *static_cast<const T*>(b);
            };
        }
        value._value = std::move(holder);
        return value;
    }

    Kind kind() const { return static_cast<Kind>(_value.index()); }
    bool isNull() const { return kind() == Kind::null; }

    // Typed reads; each throws StoreError naming the expected and the found kind.
    std::int64_t toInteger() const;
    double toDouble() const; // an integer reads as its double too
    bool toBool() const;
    QString toText() const;
    const List& toList() const;
    const Map& toMap() const;
    StoreDateTime toDateTime() const;
    const StoreLinkList& toLinkList() const;

    // The record object when this value holds a T, else nullptr.
    template <class T> const T* as() const {
        const auto* holder = std::get_if<Record>(&_value);
        if (holder == nullptr || holder->type != std::type_index(typeid(T))) {
            return nullptr;
        }
        return static_cast<const T*>(holder->object.get());
    }
    // The record object; throws StoreError when this value holds no T.
    template <class T> const T& toRecord() const {
        if (const T* object = as<T>()) {
            return *object;
        }
        throwWrongKind("record");
    }
    // The C++ type of a record value (typeid(void) for other kinds).
    std::type_index recordType() const;

    static QString kindName(Kind kind);

    bool operator==(const StoreValue& other) const;

private:
    struct Record {
        std::type_index type = std::type_index(typeid(void));
        std::shared_ptr<const void> object;
        bool (*equals)(const void*, const void*) = nullptr;
    };

    [[noreturn]] void throwWrongKind(const char* expected) const;

    std::variant<std::monostate, std::int64_t, double, bool, QString, std::shared_ptr<const List>,
                 std::shared_ptr<const Map>, StoreDateTime, StoreLinkList, Record>
        _value;
};

} // namespace platform
