#include "talvano/components/typeface.h"

#include "talvano/styles/typography.h"

#include <QApplication>

namespace talvano {

void applyDesignTypeface(Design design) {
    // Every text style of a design shares its family. It is not looked up here: asking the
    // font database whether a family exists costs a fifth of the start-up, and the font
    // matcher falls back to the system's sans-serif family by itself when it is missing.
    const std::string_view wanted = typography::title.styleFor(design).family;
    const QString family = QString::fromUtf8(wanted.data(), static_cast<qsizetype>(wanted.size()));
    QFont font = QApplication::font();
    if (font.families() != QStringList{family}) {
        font.setFamilies({family});
        font.setStyleHint(QFont::SansSerif);
        // Existing widgets follow the change.
        QApplication::setFont(font);
    }
}

} // namespace talvano
