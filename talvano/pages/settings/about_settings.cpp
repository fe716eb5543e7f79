/*
 * Builds the about page once, in the constructor, from the texts, the engine instance and the
 * settings held by the container. The two actions, opening the web site and opening the logs
 * folder, go through the desktop services, which are looked up at the moment of the click. The
 * site is a plain label, so its click comes through an event filter, while the logs button uses
 * its own signal. Both actions hold a pointer to the container, which therefore has to outlive the
 * page.
 */
#include "talvano/pages/settings/about_settings.h"

#include "talvano/l10n/talvano_localizations.h"
#include "talvano/models/engine_instance.h"
#include "talvano/pages/settings/settings_services.h"
#include "talvano/state/design_providers.h"
#include "talvano/state/engine_instance_provider.h"
#include "talvano/state/localizations_provider.h"
#include "talvano/state/settings.h"
#include "talvano/state/settings_providers.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace talvano {

AboutSettings::AboutSettings(platform::ProviderContainer& container, QWidget* parent)
    : QWidget(parent), _version(new QLabel(this)), _site(new QLabel(this)), _logs(new QPushButton(this)) {
    const auto texts = container.read(localizationsProvider);
    const auto instance = container.read(engineInstanceProvider);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    // Either the instance or its package information may be absent; the version text is then built
    // with an empty version.
    const QString version = instance && instance->packageInfo ? instance->packageInfo->version : QString();
    _version->setObjectName(QStringLiteral("aboutVersion"));
    _version->setTextFormat(Qt::PlainText);
    _version->setText(texts->aboutSettingsVersion(version));
    column->addWidget(_version);
    auto* developer = new QLabel(texts->aboutSettingsDeveloper(), this);
    developer->setWordWrap(true);
    column->addWidget(developer);

    // Only an absolute web address is a link; anything else leaves the link out.
    const QString site = container.read(settingsProvider)->get(setting::siteUrl).trimmed();
    // Strict mode rejects malformed input instead of repairing it. A bare host name without a
    // scheme still parses, but as a relative path with an empty host, so the host and scheme tests
    // below are needed as well. QUrl lower-cases the scheme, so capitals in the setting do not
    // matter.
    const QUrl url(site, QUrl::StrictMode);
    const bool linked = url.isValid() && !url.host().isEmpty() &&
                        (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
    _site->setObjectName(QStringLiteral("aboutSite"));
    _site->setTextFormat(Qt::PlainText);
    _site->setText(site);
    _site->setStyleSheet(QStringLiteral("color: #527EDB;"));
    _site->setCursor(Qt::PointingHandCursor);
    _site->setVisible(linked);
    column->addWidget(_site);
    platform::ProviderContainer* c = &container;
    if (linked) {
        // QLabel has no clicked signal, so the page watches the label's events. A hidden label
        // gets no filter, which keeps the action set at the end of the constructor out of reach.
        _site->installEventFilter(this);
    }

    _logs->setObjectName(QStringLiteral("openLogsFolder"));
    _logs->setText(texts->settingsAboutopenFolderWithLogs());
    _logs->setIcon(installedIcons(container)->x16().messageQuestion().icon(QColor(Qt::white), QSize(16, 16)));
    _logs->setCursor(Qt::PointingHandCursor);
    _logs->setStyleSheet(QStringLiteral(
        "QPushButton { background: #0068B4; color: white; border: none; padding: 8px 16px; }"));
    // The path is fixed at construction and copied into the click handler; it is empty when there
    // is no instance.
    const QString folder = instance ? instance->appStorage.appData : QString();
    connect(_logs, &QPushButton::clicked, this, [c, folder] {
        const DesktopServices desktop = c->read(desktopServicesProvider);
        // An unset function is skipped silently; the warning is for a function that ran and
        // reported failure.
        if (desktop.openFolder && !desktop.openFolder(folder)) {
            c->logger().warning(QStringLiteral("About: the logs folder could not be opened"));
        }
    });
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(_logs);
    row->addStretch(1);
    column->addLayout(row);
    column->addStretch(1);
    _openSite = [c, url] {
        const DesktopServices desktop = c->read(desktopServicesProvider);
        if (desktop.openUrl && !desktop.openUrl(url)) {
            c->logger().warning(QStringLiteral("About: the web site could not be opened"));
        }
    };
}

bool AboutSettings::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _site && event->type() == QEvent::MouseButtonRelease && _openSite) {
        _openSite();
        // Returning true ends the handling here, so the label itself does not get the release.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace talvano
