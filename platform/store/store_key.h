#pragma once

#include <QMetaType>
#include <QString>

#include <cstdint>
#include <optional>
#include <variant>

namespace platform {

// Key of a box entry: an integer from 0 to 2^32 - 1, or a text of at most 255 UTF-8 bytes.
// Integer keys sort before text keys; integers ascending, texts by their characters.
class StoreKey {
public:
    static constexpr std::int64_t maxIntegerKey = 0xFFFFFFFFLL;
    static constexpr int maxTextKeyBytes = 255;

    StoreKey() : _key(std::int64_t{0}) {}
    StoreKey(int key) : _key(std::int64_t{key}) {}
    StoreKey(unsigned int key) : _key(std::int64_t{key}) {}
    StoreKey(long key) : _key(std::int64_t{key}) {}
    StoreKey(long long key) : _key(std::int64_t{key}) {}
    StoreKey(const QString& key) : _key(key) {}
    StoreKey(const char* key) : _key(QString::fromUtf8(key)) {}

    bool isInteger() const { return std::holds_alternative<std::int64_t>(_key); }
    bool isText() const { return !isInteger(); }
    std::int64_t integer() const { return isInteger() ? std::get<std::int64_t>(_key) : -1; }
    QString text() const { return isText() ? std::get<QString>(_key) : QString(); }

    // The reason this key cannot be stored, or nothing when it can.
    std::optional<QString> problem() const;

    // For logs: integers in decimal, texts quoted.
    QString describe() const;

    bool operator==(const StoreKey& other) const { return _key == other._key; }
    bool operator<(const StoreKey& other) const { return _key < other._key; }

private:
    std::variant<std::int64_t, QString> _key;
};

} // namespace platform

Q_DECLARE_METATYPE(platform::StoreKey)
