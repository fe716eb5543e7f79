/*
 * Turns a status text into a fixed colour; getStatusColor then shifts that colour's lightness.
 */
#include "talvano/utils/status_color.h"

#include "talvano/utils/color_helpers.h"

namespace talvano {

QColor pjStatusToColor(const std::optional<QString>& status) {
    const QString text = status ? status->toLower() : QString();
    // This grey stays when no branch below matches, which includes a missing status.
    QRgb rgba = 0xFFAAAAAA;
    if (text == QLatin1String("op_aftercall")) {
        rgba = 0xFFFFA556;
    } else if (text == QLatin1String("op_connected") || text == QLatin1String("op_alerting") ||
               text == QLatin1String("op_talking")) {
        rgba = 0xFF0068B4;
    } else if (text == QLatin1String("op_outbound")) {
        rgba = 0xFFE6E6E6;
    } else if (text == QLatin1String("op_break")) {
        rgba = 0xFFF86167;
    } else if (text == QLatin1String("online")) {
        rgba = 0xFF33A6F3;
    }
    return QColor::fromRgba(rgba);
}

QColor getStatusColor(const std::optional<QString>& status, bool darken) {
    // The grey 0xAAAAAA has lightness 0.67, so darkening gives 0.47, about 0x777777.
    return darkenColor(pjStatusToColor(status), darken);
}

} // namespace talvano
