#pragma once

#include <QString>

#include <cstdint>

namespace talvano {

// An outbound call campaign announced by the personal-account page; equal by id.
struct Campaign {
    std::int64_t id = 0;
    QString name;

    bool operator==(const Campaign& other) const { return id == other.id; }
};

} // namespace talvano
