#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "pbxrest/vats_api/enums.h"
#include "platform/state/state.h"
#include "platform/state/view_watch.h"
#include "talvano/icons/x16x16.h"
#include "talvano/models/contact.h"
#include "talvano/styles/design.h"

#include <QWidget>

class QPainter;

namespace talvano {

// The presence figure of a domain user in a 20 x 20 box: the user glyph in the colour of the
// state the PBX reported, the headset of an operator over it, the state's icon at the lower right.
// As a widget it follows the contact's presence; the contact lists draw it with paint() in the
// rows they paint.
class ContactStateIcon : public QWidget {
    Q_OBJECT
public:
    static constexpr int boxSize = 20;

    ContactStateIcon(platform::ProviderContainer& container, Contact contact, QWidget* parent = nullptr);

    const Contact& contact() const { return _contact; }
    pbxrest::UserState state() const { return _state; }

    static void paint(QPainter& painter, const QRect& box, const icons::x16x16& icons,
                      pbxrest::UserState state, bool isOperator, Design design);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    platform::ProviderContainer& _container;
    Contact _contact;
    pbxrest::UserState _state = pbxrest::UserState::offline;
    platform::ViewWatch _watch{this, _container};
};

} // namespace talvano
