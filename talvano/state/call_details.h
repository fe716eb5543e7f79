#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace talvano {

enum class CallNumberType { ip, home, office, mobile, pin, sip };

struct CallNumber {
    CallNumberType type = CallNumberType::sip;
    QString number;

    bool operator==(const CallNumber&) const = default;
};

// The far end as the call details need it until the contact records arrive: the
// fields that identify a contact and those the shell reads. Equal by id and type.
struct CallContact {
    std::int64_t id = -1;
    QString contactType = QStringLiteral("unknown");
    QString displayName = QStringLiteral("???");
    QString domainName = QStringLiteral("???");
    std::optional<QString> name; // a domain user's SIP login

    bool operator==(const CallContact& other) const {
        return id == other.id && contactType == other.contactType;
    }

    static CallContact unknown(std::optional<QString> displayName = std::nullopt,
                               std::optional<QString> domainName = std::nullopt) {
        CallContact contact;
        contact.displayName = displayName.value_or(QStringLiteral("???"));
        contact.domainName = domainName.value_or(QStringLiteral("???"));
        return contact;
    }
};

// The far end of a call as the screens show it.
struct CallDetails {
    CallContact contact;
    CallNumber number{CallNumberType::sip, QStringLiteral("???")};
    bool forCurrentCampaign = false;
    bool forTransfer = false;
    bool fromCard = false;
    std::optional<std::int64_t> missingACDCallGroupId;
    std::optional<QString> communicationId;

    bool operator==(const CallDetails&) const = default;

    static CallDetails unknown(std::optional<QString> number = std::nullopt,
                               std::optional<QString> domainName = std::nullopt) {
        CallDetails details;
        details.contact = CallContact::unknown(number, domainName);
        details.number = CallNumber{CallNumberType::sip, number.value_or(QStringLiteral("???"))};
        return details;
    }
};

} // namespace talvano
