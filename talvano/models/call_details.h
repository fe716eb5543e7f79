#pragma once

#include "platform/json/json.h"
#include "talvano/models/contact.h"
#include "talvano/models/contact_group.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace talvano {

// ip, home, office and mobile are address-book number kinds; pin an extension; sip a login or
// any other dialled text.
enum class CallNumberType { ip, home, office, mobile, pin, sip };
constexpr auto jsonEnumTable(CallNumberType) {
    using E = CallNumberType;
    return platform::strictEnum<E>("CallNumberType", {{E::ip, "ip"},
                                                      {E::home, "home"},
                                                      {E::office, "office"},
                                                      {E::mobile, "mobile"},
                                                      {E::pin, "pin"},
                                                      {E::sip, "sip"}});
}

// The tabs of the call history.
enum class CallHistoryType { all, inc, out, missing };
inline constexpr CallHistoryType allCallHistoryTypes[] = {CallHistoryType::all, CallHistoryType::inc,
                                                          CallHistoryType::out, CallHistoryType::missing};

struct CallNumber {
    CallNumberType type = CallNumberType::sip;
    QString number;

    bool operator==(const CallNumber&) const = default;
    std::size_t hashCode() const;

    static CallNumber unknown(const QString& number) { return CallNumber{CallNumberType::sip, number}; }

    QString toString() const;
    static auto jsonFields() {
        namespace f = platform::field;
        using R = CallNumber;
        return platform::record("CallNumber", f::enumeration("type", &R::type),
                                f::requiredText("number", &R::number));
    }
};

// The far end of a call as the screens show it.
struct CallDetails {
    Contact contact = Contact::unknown();
    CallNumber number{CallNumberType::sip, QStringLiteral("???")};
    bool forCurrentCampaign = false;
    bool forTransfer = false;
    bool fromCard = false;
    std::optional<std::int64_t> missingACDCallGroupId;
    std::optional<QString> communicationId;

    // Defined in the source: copying, moving and destroying all these members is compiled once.
    CallDetails();
    CallDetails(const CallDetails&);
    CallDetails(CallDetails&&) noexcept;
    CallDetails& operator=(const CallDetails&);
    CallDetails& operator=(CallDetails&&) noexcept;
    ~CallDetails();

    // The contact compares by id and book.
    bool operator==(const CallDetails&) const;
    std::size_t hashCode() const;

    // A number that matches no contact; "???" for what is not given.
    static CallDetails unknown(std::optional<QString> number = std::nullopt,
                               std::optional<QString> domainName = std::nullopt);
    // A group as a call target, dialled by its extension; only for a group that has one.
    static CallDetails group(const ContactGroup& group);

    static CallDetails fromJson(const platform::Json& json);
    platform::Json toJson() const;
    QString toString() const;

    static auto jsonFields() {
        namespace f = platform::field;
        using R = CallDetails;
        return platform::record("CallDetails", f::requiredRecord("contact", &R::contact),
                                f::requiredRecord("number", &R::number),
                                f::flag("forCurrentCampaign", &R::forCurrentCampaign),
                                f::flag("forTransfer", &R::forTransfer), f::flag("fromCard", &R::fromCard),
                                f::optional("missingACDCallGroupId", &R::missingACDCallGroupId),
                                f::optionalText("communicationId", &R::communicationId));
    }
};

} // namespace talvano
