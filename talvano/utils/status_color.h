#pragma once

#include <QColor>
#include <QString>

#include <optional>

namespace talvano {

// The colour of a presence or operator state, by its text in any letter case; none and
// unknown texts are neutral grey.
QColor pjStatusToColor(const std::optional<QString>& status);

// pjStatusToColor shifted by darkenColor: darker by default, lighter with darken false.
QColor getStatusColor(const std::optional<QString>& status, bool darken = true);

} // namespace talvano
