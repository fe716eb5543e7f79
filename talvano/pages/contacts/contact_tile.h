#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "pbxrest/vats_api/enums.h"
#include "talvano/icons/x16x16.h"
#include "talvano/models/call_details.h"
#include "talvano/models/contact.h"
#include "talvano/styles/design.h"

#include <QColor>
#include <QList>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>

class QPainter;

namespace talvano {

// Draws `text` as plain text in `box`, every case-insensitive occurrence of a non-empty `query`
// red, heavy and underlined; what does not fit ends with an ellipsis. Gives the drawn width.
int paintQueryText(QPainter& painter, const QRect& box, const QString& text,
                   const std::optional<QString>& query, const QColor& color, const QFont& font,
                   const QColor& highlight);
// The width `text` takes as paintQueryText draws it, highlights included.
int queryTextWidth(const QString& text, const std::optional<QString>& query, const QFont& font);

// What a contact row needs from its list to be drawn.
struct ContactTilePaint {
    Design design = Design::korvel;
    const icons::x16x16* icons = nullptr;
    pbxrest::UserState presence = pbxrest::UserState::offline;
    std::int64_t unread = 0;
    bool favourite = false;
    // Subscription mode: the check box and whether an unticked one may be ticked.
    bool subscribed = false;
    bool subscriptionRoom = true;
    // The star while it pulses: colour and size; none at rest.
    std::optional<std::pair<QColor, qreal>> star;
};

// One contact of a list: the header names the contact and offers a click per way of calling
// it; opened, a line per extension, login, number and e-mail with call and copy actions.
// Not a widget: the list draws it and hands it the pointer, so a book of thousands of
// contacts costs only the rows on screen.
class ContactTile {
public:
    static constexpr int headerHeight = 32;
    static constexpr int lineHeight = 30;
    static constexpr int lineIndent = 35;

    enum class Part {
        none,
        header,
        icon,
        name,
        pin,
        badge,
        number,
        star,
        chevron,
        checkbox,
        lineValue,
        lineCopy
    };
    struct Hit {
        Part part = Part::none;
        int index = -1; // the number of a number icon, or the line
        bool operator==(const Hit&) const = default;
    };
    enum class LineKind { extension, login, number, email };
    struct Line {
        LineKind kind;
        QString text;
        std::optional<CallNumber> call; // none for the e-mail line
        QString copyText;
        std::optional<pbxrest::NumberType> numberType;
    };

    // Told the new open state when the user opens or closes a row that was built closed.
    using ExpansionAction = std::function<void(bool)>;

    ContactTile(Contact contact, bool expanded, std::optional<QString> query, bool subscriptionMode,
                ExpansionAction expansionAction);

    const Contact& contact() const { return _contact; }
    const std::optional<QString>& query() const { return _query; }
    bool subscriptionMode() const { return _subscriptionMode; }
    bool isOpen() const { return _open; }
    // The user's open or close; ignored in subscription mode.
    void setOpen(bool open);
    // While the row opens or closes: the part of its lines shown, 0 to 1; none when at rest.
    void setReveal(std::optional<double> reveal) { _reveal = reveal; }
    int height() const;
    const QList<Line>& lines() const;
    int lineCount() const;

    // Row-local places of the parts at the given row width and unread count.
    QRect partRect(Hit part, int width, std::int64_t unread) const;
    Hit hitAt(const QPoint& at, int width, std::int64_t unread) const;
    // What a click on the part dials; none when it dials nothing.
    std::optional<CallNumber> callOf(Hit part) const;
    QString tooltipOf(Hit part) const;
    // Whether a secondary click on the part opens the menu (with entries only for domain users).
    bool hasMenuAt(Hit part) const;

    void paint(QPainter& painter, const QRect& row, const ContactTilePaint& paint, Hit hovered) const;

private:
    struct Layout {
        QRect icon, name, pin, badge, star, chevron, checkbox;
        QList<QRect> numbers;
    };
    Layout layoutAt(int width, std::int64_t unread) const;
    QRect lineRect(int line, int width) const;
    QRect lineValueRect(int line) const;
    QRect lineCopyRect(int line) const;

    Contact _contact;
    std::optional<QString> _query;
    bool _subscriptionMode;
    bool _builtExpanded;
    bool _open = false;
    std::optional<double> _reveal;
    ExpansionAction _expansionAction;
    mutable std::optional<QList<Line>> _lines;
    // Text widths, measured when the row is first laid out: a list builds thousands of rows.
    mutable int _nameWidth = -1;
    mutable int _pinWidth = 0;
    mutable QList<int> _lineWidths;
    void measure() const;
};

} // namespace talvano
