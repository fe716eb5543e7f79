/*
 * Fills a fixed style sheet template with three colours of the given set. The result is plain text
 * that the caller has to install on a widget.
 */
#include "talvano/pages/root/talvano_material_theme.h"

namespace talvano {

QString talvanoMaterialStyleSheet(const BaseColors& colors) {
    const QString secondary = colors.selection().name();
    const QString line = colors.border().name();
    const QString grey = colors.grey().name();
    // The three-argument form of arg replaces all markers in one pass, by number and not by order
    // of appearance: %1 is the selection colour, %2 the border, %3 the grey. Swapping the
    // arguments recolours the rules without any error.
    return QStringLiteral("QLineEdit { border: 1px solid %3; border-radius: 4px; padding: 10px; }"
                          "QLineEdit:focus { border: 2px solid %1; }"
                          "QLabel[role=\"fieldLabel\"] { color: %3; }"
                          "QTabBar::tab:selected { border-bottom: 3px solid %1; }"
                          "QFrame[role=\"divider\"] { background: %2; }"
                          "QPushButton { border-radius: 3px; }"
                          "QPushButton[outlined=\"true\"] { border: 1px solid white; padding: 25px; }"
                          "QProgressBar { min-height: 5px; }")
        .arg(secondary, line, grey);
}

} // namespace talvano
