#pragma once

#include <QByteArray>
#include <QList>

#include <optional>
#include <utility>
#include <vector>

namespace platform {

// HTTP header fields in the order they were added; names compare ignoring case
// and a name may occur more than once (every Set-Cookie of an answer is kept).
class RestHeaders {
public:
    using Entry = std::pair<QByteArray, QByteArray>;

    // Replaces every field of that name by one with this value.
    void set(const QByteArray& name, const QByteArray& value);
    void add(const QByteArray& name, const QByteArray& value);
    void remove(const QByteArray& name);

    bool contains(const QByteArray& name) const;
    // The first value of that name.
    std::optional<QByteArray> value(const QByteArray& name) const;
    QList<QByteArray> values(const QByteArray& name) const;

    const std::vector<Entry>& entries() const { return _entries; }
    bool isEmpty() const { return _entries.empty(); }

    bool operator==(const RestHeaders&) const = default;

    static bool sameName(const QByteArray& a, const QByteArray& b);

private:
    std::vector<Entry> _entries;
};

} // namespace platform
