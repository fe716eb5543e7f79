#include "talvano/components/waiting_card.h"

#include "talvano/components/card_shadow.h"
#include "talvano/components/spin_kit.h"

#include <QLabel>
#include <QVBoxLayout>

namespace talvano {

WaitingCard::WaitingCard(const QString& text, QColor spinnerColor, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("waitingCard"));
    setStyleSheet(QStringLiteral("QFrame#waitingCard { background: white; border-radius: 6px; }"));
    // The shadow lies under the card, not on it: a shadow effect on the card would blur all
    // of it again at every frame of the spinner.
    new CardShadow(this, 20, QPointF(0, 2), QColor(0, 0, 0, 110), 6);
    auto* card = new QVBoxLayout(this);
    card->setContentsMargins(16, 20, 16, 20);
    card->setSpacing(10);
    card->addWidget(new SpinKit(SpinKit::Kind::hourglass, spinnerColor, 50, 2400, this), 0, Qt::AlignHCenter);
    auto* label = new QLabel(text, this);
    _label = label;
    label->setObjectName(QStringLiteral("waitingText"));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    card->addWidget(label);
}

void WaitingCard::setText(const QString& text) {
    _label->setText(text);
}

} // namespace talvano
