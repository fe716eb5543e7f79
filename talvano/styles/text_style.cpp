/*
 * Builds a drawable font from a style, choosing a family that is installed and forcing sizes and
 * weights into a valid range.
 */
#include "talvano/styles/text_style.h"

#include <QFontDatabase>

namespace talvano {

QString availableFontFamily(std::string_view wanted) {
    const QString family = QString::fromUtf8(wanted.data(), static_cast<qsizetype>(wanted.size()));
    if (!family.isEmpty() && QFontDatabase::hasFamily(family)) {
        return family;
    }
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

QFont TextStyle::font() const {
    QFont result;
    result.setFamilies({availableFontFamily(family)});
    result.setStyleHint(QFont::SansSerif);
    result.setStyle(QFont::StyleNormal);
    result.setUnderline(false);
    result.setStrikeOut(false);
    // Pixel sizes are whole and must be above zero: 10.6 becomes 11, and 0.3 rounds to 0 and is
    // raised to 1.
    result.setPixelSize(qMax(1, qRound(size)));
    result.setWeight(static_cast<QFont::Weight>(qBound(1, weight, 1000)));
    result.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return result;
}

} // namespace talvano
