#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "pbxrest/vats_api/call_history.h"
#include "platform/log/logger.h"
#include "talvano/icons/x16x16.h"
#include "talvano/styles/design.h"

#include <QColor>
#include <QDateTime>
#include <QWidget>

namespace talvano {

class TalvanoLocalizations;

// False when any direction title holds "неудачный" (any case).
bool isSuccessFull(const pbxrest::CallHistory& entry);

struct CallTypeIcon {
    SvgGenImage icon;
    QColor color;
};

// The picture and colour of an entry, from its first direction title.
CallTypeIcon getCallTypeIcon(const pbxrest::CallHistory& entry, const icons::x16x16& icons, Design design,
                             platform::Logger* log = nullptr);

// "dd MMM yyyy HH:mm" with the month names of the window's language.
QString formatDate(const QDateTime& dateTime, const TalvanoLocalizations& texts);

// The 16-pixel picture of an entry's kind of call.
class HistoryCallIcon : public QWidget {
    Q_OBJECT
public:
    HistoryCallIcon(const pbxrest::CallHistory& entry, const icons::x16x16& icons, Design design,
                    platform::Logger* log = nullptr, QWidget* parent = nullptr);

    const CallTypeIcon& callTypeIcon() const { return _icon; }
    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CallTypeIcon _icon;
};

} // namespace talvano
