// First: the QString conversion of JSON must be seen before any use of the logger.
#include "platform/json/ordered_json.h"

#include "transfer_screens.h"

#include "platform/state/state.h"
#include "talvano/pages/file_transfer/file_transfer_dialog.h"
#include "talvano/state/interface_state_holders.h"
#include "talvano/state/localizations_provider.h"

#include <QDir>
#include <QObject>
#include <QVBoxLayout>

#include <memory>

namespace screens {

namespace {

// Ties the container's life to the window. Qt deletes children in the order they were added, so a
// holder created after the dialog frees the container only once the dialog is gone.
class ContainerHolder : public QObject {
public:
    ContainerHolder(std::unique_ptr<platform::ProviderContainer> container, QObject* parent)
        : QObject(parent), _container(std::move(container)) {}

private:
    std::unique_ptr<platform::ProviderContainer> _container;
};

// The contact's name "201" is the same value as the target's toId in buildTransfer, so the
// dialog's contact and its file target refer to one peer; keep the two equal.
talvano::Contact peer() {
    talvano::Contact contact;
    contact.id = 42;
    contact.contactType = talvano::ContactType::domainUsers;
    contact.displayName = QStringLiteral("Анна Петрова");
    contact.name = QStringLiteral("201");
    return contact;
}

// Fills the window with one transfer dialog. The status is taken by value because its error text
// may be replaced below without touching the caller's copy.
void buildTransfer(ScreenContext& context, talvano::FileTransferType direction,
                   talvano::FileTransferStatus status) {
    // Static because the container handed this logger lives on after the function returns, until
    // the window goes.
    static platform::NullLogger log;
    std::vector<platform::Override> overrides;
    overrides.push_back(talvano::langCodeProvider.overrideWithValue(std::optional<QString>(context.lang)));
    auto container = std::make_unique<platform::ProviderContainer>(log, context.timers, overrides);
    // The texts are loaded before the dialog is constructed with this container.
    container->read(talvano::localizationsProvider)->load(talvano::AppLocale{context.lang, {}, {}});
    talvano::FileTarget key;
    key.toId = QStringLiteral("201");
    key.file.name = QStringLiteral("quarterly report 2026.pdf");
    // This is 3,670,093 bytes, a little over 3.5 MiB. transferScreens() repeats the same
    // expression to work out the bytes done, so both have to change together.
    key.file.size = 3 * 1024 * 1024 + 512 * 1024 + 77;
    key.transferType = direction;
    key.md5 = QStringLiteral("00112233445566778899aabbccddeeff");
    // The text in the table only marks that there is an error. It is swapped for the localized one
    // here, since the language is known only when the screen is built. A status without text, as
    // in "error_system", stays without one.
    if (status.fileTransferError) {
        status.fileTransferError = context.l10n.peerDisconnected();
    }
    auto* layout = new QVBoxLayout(context.window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new talvano::FileTransferDialog(
        *container, key, peer(), status, QStringLiteral("/home/anna/Downloads"), platform::WindowLink()));
    // Not a leak: the window owns the holder. It has to stay below the creation of the dialog to
    // keep the deletion order.
    new ContainerHolder(std::move(container), context.window);
}

} // namespace

// Crosses two directions with seven states into 14 screens, the receiving ones first. Names are
// joined from the parts, for example "transfer_receive_approving" or "transfer_send_error_system".
std::vector<Screen> transferScreens() {
    using talvano::FileTransferState;
    using talvano::FileTransferType;
    // One row of the table; percents runs from 0 to 100, not from 0 to 1.
    struct Shot {
        const char* name;
        FileTransferState state;
        double percents;
        std::optional<QString> error;
    };
    const std::vector<Shot> shots{
        {"approving", FileTransferState::approving, 0, std::nullopt},
        {"connecting", FileTransferState::connectingToProxy, 0, std::nullopt},
        {"transferring", FileTransferState::transferring, 42.5, std::nullopt},
        {"transferred", FileTransferState::transferred, 100, std::nullopt},
        {"declined", FileTransferState::declined, 0, std::nullopt},
        {"error", FileTransferState::error, 61, QStringLiteral("Peer disconnected")},
        {"error_system", FileTransferState::error, 12, std::nullopt},
    };
    std::vector<Screen> out;
    for (const auto direction : {FileTransferType::recieve, FileTransferType::send}) {
        for (const auto& shot : shots) {
            talvano::FileTransferStatus status;
            status.transferState = shot.state;
            status.percents = shot.percents;
            // The cast drops the fraction: 42.5 percent of 3,670,093 is 1,559,789.525, stored as
            // 1,559,789, while 100 percent gives the full size.
            status.currentBytes =
                static_cast<std::int64_t>(shot.percents / 100.0 * (3 * 1024 * 1024 + 512 * 1024 + 77));
            status.fileTransferError = shot.error;
            const QString name = QStringLiteral("transfer_") +
                                 (direction == FileTransferType::recieve ? QStringLiteral("receive_")
                                                                         : QStringLiteral("send_")) +
                                 QString::fromLatin1(shot.name);
            // The builder runs later, when the loop variables are gone, so it captures direction
            // and status by value.
            out.push_back(
                {name,
                 {talvano::Design::korvel},
                 QSize(800, 350),
                 [direction, status](ScreenContext& context) { buildTransfer(context, direction, status); }});
        }
    }
    return out;
}

} // namespace screens
