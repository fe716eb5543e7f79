#pragma once

// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "parlokit/models/call.h"
#include "platform/state/state.h"
#include "talvano/pages/call_buttons/call_view_kit.h"

#include <QColor>
#include <QWidget>

class QLabel;
class QHBoxLayout;

namespace talvano {

// What the badge shows for a call state.
struct CallStateLook {
    enum class Picture { ripple, circle, wave, cross, pause };
    Picture picture;
    QString text;
    QColor color;
};
CallStateLook callStateLook(const parlokit::Call& call, const CallViewKit& kit);

// A rounded badge in the call state's colour with a white picture and the state's text
// (the talk time while talking).
class CallStateBadge : public QWidget {
    Q_OBJECT
public:
    CallStateBadge(platform::ProviderContainer& container, const parlokit::Call& call,
                   QWidget* parent = nullptr);

    void setCall(const parlokit::Call& call);
    QString text() const;
    QColor color() const { return _look.color; }
    CallStateLook::Picture picture() const { return _look.picture; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    platform::ProviderContainer& _container;
    // The call last shown: a new language shows its state again in the new texts.
    parlokit::Call _call;
    CallStateLook _look;
    bool _built = false;
    QWidget* _picture = nullptr;
    QLabel* _text;
    QHBoxLayout* _row;
};

} // namespace talvano
