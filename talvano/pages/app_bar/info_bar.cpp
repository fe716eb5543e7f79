/*
 * Shows the user's details as rows of label and value, fed by watches on the user, the domain and
 * the user settings. A watch stores the full text in a member and has setCut shorten it for
 * display. The login is joined from two sources, so either watch updates its own half and calls
 * showLogin. A language change rewrites the labels alone.
 */
#include "talvano/pages/app_bar/info_bar.h"

#include "talvano/state/domain_providers.h"
#include "talvano/state/localizations_provider.h"
#include "talvano/state/user_provider.h"

#include <QEvent>
#include <QGridLayout>

namespace talvano {

InfoBar::InfoBar(platform::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), _texts(container.read(localizationsProvider)), _watch(this, container) {
    QFont labelFont = font();
    labelFont.setPixelSize(13);
    QFont valueFont = font();
    valueFont.setPixelSize(15);
    valueFont.setBold(true);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setHorizontalSpacing(0);
    layout->setVerticalSpacing(0);
    int row = 0;
    // The tuples hold pointers, so the loop sets up the member labels themselves. The PIN shares
    // the width limit of the name.
    for (auto [label, value, width] :
         {std::tuple{&_nameLabel, &_nameValue, nameWidth}, std::tuple{&_loginLabel, &_loginValue, loginWidth},
          std::tuple{&_pinLabel, &_pinValue, nameWidth}}) {
        label->setFont(labelFont);
        value->setFont(valueFont);
        // QLabel would otherwise guess the format, and a name that looks like markup would be
        // rendered as rich text.
        label->setTextFormat(Qt::PlainText);
        value->setTextFormat(Qt::PlainText);
        label->setStyleSheet(QStringLiteral("color: white;"));
        value->setStyleSheet(QStringLiteral("color: white;"));
        value->setMaximumWidth(width);
        layout->addWidget(label, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
        layout->addWidget(value, row, 1, Qt::AlignLeft | Qt::AlignVCenter);
        ++row;
    }
    // The empty third column takes the spare width, which keeps labels and values together on the
    // left.
    layout->setColumnStretch(2, 1);
    retranslate();

    _watch.watch(userProvider, [this](const AppUser& user) {
        _nameText = user.userDisplayName;
        setCut(_nameValue, _nameText, nameWidth);
        _userName = user.userName;
        showLogin();
    });
    _watch.watch(domainProvider, [this](const Domain& domain) {
        _domainName = domain.domainName;
        showLogin();
    });
    _watch.watch(userSettingsProvider,
                 [this](const platform::AsyncValue<std::optional<pbxrest::User>>& user) {
                     // The dots stand in while there is no data and also when the data holds no
                     // user; the optional is tested before it is dereferenced.
                     _pinText = user.hasData() && user.value() ? user.value()->pin : QStringLiteral("...");
                     setCut(_pinValue, _pinText, nameWidth);
                 });
}

void InfoBar::showLogin() {
    // Both halves start empty, so user 101 reads "101@" until a domain has arrived.
    _loginText = _userName + QStringLiteral("@") + _domainName;
    setCut(_loginValue, _loginText, loginWidth);
}

void InfoBar::setCut(QLabel& label, const QString& text, int width) {
    // The cut is measured with the label's current font, so the fonts have to be set before the
    // first call, as the constructor does.
    label.setText(label.fontMetrics().elidedText(text, Qt::ElideRight, width));
    // The shown text differs from the full one only after a cut. A text that fits clears the
    // tooltip, so none is left over from a longer value.
    label.setToolTip(label.text() == text ? QString() : text);
}

void InfoBar::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
    }
    QWidget::changeEvent(event);
}

void InfoBar::retranslate() {
    const QString colon = QStringLiteral(": ");
    _nameLabel.setText(_texts->contactsFormName() + colon);
    _loginLabel.setText(_texts->loginUsername() + colon);
    _pinLabel.setText(_texts->contactsPINPhone() + colon);
}

} // namespace talvano
