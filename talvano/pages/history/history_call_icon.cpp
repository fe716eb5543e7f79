/*
 * Turns the Russian direction titles of a call into a picture and a colour. The first title is
 * looked up in a table of words, while the failure test reads all the titles, so a failure named
 * in a later title can still change the colour. The widget works out the result once, when it is
 * built, and afterwards only paints it.
 */
#include "talvano/pages/history/history_call_icon.h"

#include "talvano/l10n/talvano_localizations.h"

#include <QPainter>

namespace talvano {

namespace {

enum class Tone { red, green, accent, black };

QColor colorOf(Tone tone, Design design) {
    const bool korvel = design == Design::korvel;
    switch (tone) {
    case Tone::red:
        return korvel ? QColor(0xF8, 0x61, 0x67) : QColor(0xCD, 0x3C, 0x14);
    case Tone::green:
        return korvel ? QColor(0x69, 0xE0, 0xA0) : QColor(0x32, 0xC8, 0x32);
    case Tone::accent:
        return korvel ? QColor(0x00, 0x68, 0xB4) : QColor(0x52, 0x7E, 0xDB);
    case Tone::black:
        return korvel ? QColor(0x18, 0x18, 0x18) : QColor(Qt::black);
    }
    return QColor(Qt::black);
}

} // namespace

bool isSuccessFull(const pbxrest::CallHistory& entry) {
    for (const auto& item : entry.direction) {
        if (item.title.toLower().contains(QStringLiteral("неудачный"))) {
            return false;
        }
    }
    return true;
}

// An entry without directions and a title with no known word both give the unknown-number picture
// in black. Only the second case is logged, with the title in its own case, and only if a logger
// was passed.
CallTypeIcon getCallTypeIcon(const pbxrest::CallHistory& entry, const icons::x16x16& icons, Design design,
                             platform::Logger* log) {
    if (entry.direction.isEmpty()) {
        return {icons.numberUnknown(), colorOf(Tone::black, design)};
    }
    const QString title = entry.direction.first().title.toLower();
    const bool success = isSuccessFull(entry);
    struct Row {
        const char* word;
        SvgGenImage icon;
        Tone tone;
    };
    // The order matters because the first word found wins: a title with both "пропущенный" and
    // "входящий" gets the red row, not the accent one. "Исходящий неудачный" reaches the outgoing
    // row with `success` false and so turns red.
    const Row rows[] = {
        {"пропущенный", icons.historyIncoming(), Tone::red},
        {"исходящий", icons.historyOutgoing(), success ? Tone::green : Tone::red},
        {"входящий", icons.historyIncoming(), Tone::accent},
        {"голосовая", icons.historyIncoming(), Tone::red},
        {"групповой", icons.historyIncomingGroup(), Tone::accent},
        {"конференция", icons.callConference(), success ? Tone::accent : Tone::red},
    };
    for (const Row& row : rows) {
        if (title.contains(QString::fromUtf8(row.word))) {
            return {row.icon, colorOf(row.tone, design)};
        }
    }
    if (log) {
        log->debug(QStringLiteral("History: unknown direction string -> ") + entry.direction.first().title);
    }
    return {icons.numberUnknown(), colorOf(Tone::black, design)};
}

QString formatDate(const QDateTime& dateTime, const TalvanoLocalizations& texts) {
    return texts.formatDate(dateTime, QStringLiteral("dd MMM yyyy HH:mm"));
}

HistoryCallIcon::HistoryCallIcon(const pbxrest::CallHistory& entry, const icons::x16x16& icons, Design design,
                                 platform::Logger* log, QWidget* parent)
    : QWidget(parent), _icon(getCallTypeIcon(entry, icons, design, log)) {
    setFixedSize(16, 16);
}

void HistoryCallIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The pixel ratio is read at each paint, so the picture follows the screen the window is on.
    p.drawPixmap(rect(), _icon.icon.pixmap(_icon.color, BoxFit::contain, 16, 16, false, devicePixelRatioF()));
}

} // namespace talvano
