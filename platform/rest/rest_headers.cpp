#include "platform/rest/rest_headers.h"

#include <algorithm>

namespace platform {

bool RestHeaders::sameName(const QByteArray& a, const QByteArray& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

void RestHeaders::set(const QByteArray& name, const QByteArray& value) {
    auto first = std::find_if(_entries.begin(), _entries.end(),
                              [&](const Entry& e) { return sameName(e.first, name); });
    if (first == _entries.end()) {
        _entries.emplace_back(name, value);
        return;
    }
    first->second = value;
    const auto index = first - _entries.begin();
    _entries.erase(std::remove_if(_entries.begin() + index + 1, _entries.end(),
                                  [&](const Entry& e) { return sameName(e.first, name); }),
                   _entries.end());
}

void RestHeaders::add(const QByteArray& name, const QByteArray& value) {
    _entries.emplace_back(name, value);
}

void RestHeaders::remove(const QByteArray& name) {
    _entries.erase(std::remove_if(_entries.begin(), _entries.end(),
                                  [&](const Entry& e) { return sameName(e.first, name); }),
                   _entries.end());
}

bool RestHeaders::contains(const QByteArray& name) const {
    return value(name).has_value();
}

std::optional<QByteArray> RestHeaders::value(const QByteArray& name) const {
    for (const auto& e : _entries) {
        if (sameName(e.first, name)) {
            return e.second;
        }
    }
    return std::nullopt;
}

QList<QByteArray> RestHeaders::values(const QByteArray& name) const {
    QList<QByteArray> out;
    for (const auto& e : _entries) {
        if (sameName(e.first, name)) {
            out.append(e.second);
        }
    }
    return out;
}

} // namespace platform
