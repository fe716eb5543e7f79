/*
 * Models the domain settings answer as nested value records, with DomainSettings at the top
 * holding lists and optionals of the others. Every record has a static jsonFields() table that
 * binds a JSON key to a member pointer and a field kind, and conversion works from that table. A
 * new member therefore needs a table entry as well, or it is neither read nor written. Widget and
 * DomainSettings also compare by their tables, while the other records compare member by member.
 */
#pragma once

// The domain's settings: company data and limits, sound files, counters, features and the
// operator card ("s112") with the addresses of the authentication service and the message bus.

#include "pbxrest/vats_api/enums.h"
#include "pbxrest/vats_api/media_file.h"

#include "platform/json/ordered_json.h"
#include "platform/json/record_fields.h"

#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace pbxrest {

// The three item records below carry no fields: their lists are never read, always written empty.
struct DomainSettings_ExtLines_Item {
    // With no members, any two items are equal, so lists of them can differ only in length.
    bool operator==(const DomainSettings_ExtLines_Item&) const = default;
    static auto jsonFields() {
        // The type is spelled out because there is no member pointer to deduce it from, as there
        // is in the tables with fields.
        return platform::record<DomainSettings_ExtLines_Item>("DomainSettings$ExtLines$Item");
    }
};

struct DomainSettings_TimeZones_Item {
    bool operator==(const DomainSettings_TimeZones_Item&) const = default;
    static auto jsonFields() {
        return platform::record<DomainSettings_TimeZones_Item>("DomainSettings$TimeZones$Item");
    }
};

struct DomainsPool_Domains_Item {
    bool operator==(const DomainsPool_Domains_Item&) const = default;
    static auto jsonFields() {
        return platform::record<DomainsPool_Domains_Item>("DomainsPool$Domains$Item");
    }
};

// A widget entry of the domain's configuration (data, not a view).
struct Widget {
    QString name;
    // Has to be present: requiredValue reads it, the same field kind as AddressBook::pin. Its
    // content is not interpreted here and stays raw JSON.
    platform::Json settings;

    static Widget fromJson(const platform::Json& json);
    platform::Json toJson() const;
    std::size_t hashCode() const;

    // Its JSON value compares key by key.
    bool operator==(const Widget& other) const;
    // The return type is deduced, so the body must be visible wherever the table is used and
    // cannot move to the source.
    static auto jsonFields() {
        namespace f = platform::field;
        return platform::record("Widget", f::text("name", &Widget::name),
                                f::requiredValue("settings", &Widget::settings));
    }
};

// Plain counts that start at 0. Whether the settings have counters at all is told only by the
// optional in DomainSettings: an empty optional and a record full of zeros are not equal.
struct DomainSettings_Counters {
    std::int64_t users = 0;
    std::int64_t groups = 0;
    std::int64_t ivrs = 0;
    std::int64_t campaignsActive = 0;
    std::int64_t campaignsPlanned = 0;
    std::int64_t channels = 0;
    std::int64_t inChannels = 0;
    std::int64_t privateRouteChannels = 0;
    std::int64_t selRecordings = 0;

    static DomainSettings_Counters fromJson(const platform::Json& json);
    platform::Json toJson() const;
    std::size_t hashCode() const;

    bool operator==(const DomainSettings_Counters&) const = default;
    static auto jsonFields() {
        namespace f = platform::field;
        using R = DomainSettings_Counters;
        return platform::record(
            "DomainSettings$Counters", f::integer("users", &R::users), f::integer("groups", &R::groups),
            f::integer("ivrs", &R::ivrs), f::integer("campaignsActive", &R::campaignsActive),
            f::integer("campaignsPlanned", &R::campaignsPlanned), f::integer("channels", &R::channels),
            f::integer("inChannels", &R::inChannels),
            f::integer("privateRouteChannels", &R::privateRouteChannels),
            f::integer("selRecordings", &R::selRecordings));
    }
};

struct DomainsPool {
    std::int64_t id = 0;
    QString name;
    QList<QList<DomainsPool_Domains_Item>> domains; // never read

    static DomainsPool fromJson(const platform::Json& json);
    platform::Json toJson() const;
    std::size_t hashCode() const;

    bool operator==(const DomainsPool&) const = default;
    static auto jsonFields() {
        namespace f = platform::field;
        // notRead keeps the key in the table while the list stays empty after reading, so two
        // pools read from JSON differ only by id or name.
        return platform::record("DomainsPool", f::integer("id", &DomainsPool::id),
                                f::text("name", &DomainsPool::name),
                                f::notRead("domains", &DomainsPool::domains));
    }
};

struct DomainFeature {
    // No value and 0 are different here: a feature without an id does not equal one whose id is 0,
    // and callers must test the optional before using it.
    std::optional<double> id;
    QString name;
    QString displayName;
    QString description;
    bool enabled = false;

    static DomainFeature fromJson(const platform::Json& json);
    platform::Json toJson() const;
    std::size_t hashCode() const;

    bool operator==(const DomainFeature&) const = default;
    static auto jsonFields() {
        namespace f = platform::field;
        using R = DomainFeature;
        return platform::record("DomainFeature", f::optionalReal("id", &R::id), f::text("name", &R::name),
                                f::text("displayName", &R::displayName),
                                f::text("description", &R::description), f::flag("enabled", &R::enabled));
    }
};

// Answer of GET "/domain/settings". zendraUrl and rabbitUrl are read from the "s112" object only:
// never written, and left out of equality and hashCode().
struct DomainSettings {
    std::int64_t id = 0;
    QString companyName;
    QString domainName;
    QString accountId;
    QString marketSegment;
    QString ownerName;
    QString tariffName;
    QString cityName;
    QList<Widget> widgets;
    QString domainBlockInfo;
    std::optional<double> callRestrictions;
    QString pickupNumber;
    std::int64_t extLineId = 0;
    QString timeZone;
    std::int64_t maxErrorCount = 0;
    std::int64_t timeout = 0;
    QString email;
    std::int64_t statusAdmBlock = 0;
    std::int64_t statusLockBalance = 0;
    std::optional<double> callhistoryLifetime;
    // Stays false after reading, whatever the answer holds, so emailNotificationBorder can have a
    // value while this says false.
    bool isEmailNotificationEnabled = false; // never read
    std::optional<double> emailNotificationBorder;
    QString dvoTransfer;
    QString dvoFaxTransfer;
    QString dvoConfConnect;
    QString dvoConfDisconnect;
    QString dvoHold;
    DomainSettingsTdosDefence tdosDefence = DomainSettingsTdosDefence::swaggerGeneratedUnknown;
    // An integer, unlike DomainFeature::enabled, so values other than 0 and 1 fit as well.
    std::int64_t isHideFinance = 0;
    QString additionalSpec1;
    QString additionalSpec2;
    std::optional<MediaFile> onHoldMusic;
    QList<QList<DomainSettings_ExtLines_Item>> extLines; // never read
    // Test this and domainsPool before use; dereferencing an empty optional is undefined
    // behaviour.
    std::optional<DomainSettings_Counters> counters;
    std::optional<DomainsPool> domainsPool;
    QList<DomainFeature> features;
    QList<QList<DomainSettings_TimeZones_Item>> timeZones; // never read
    std::int64_t s112Type = 0;
    QString s112Url;
    // This and rabbitUrl come from inside the "s112" object, while s112Type and s112Url are keys
    // of the answer itself. From {"s112Url": "a", "s112": {"zendraUrl": "b"}} come s112Url "a" and
    // zendraUrl "b".
    QString zendraUrl;
    QString rabbitUrl;

    // Defined in the source: copying, moving and destroying all these members is compiled once.
    DomainSettings();
    // A declared copy constructor or destructor suppresses the implicit moves, so all six members
    // are listed; without the move pair, a move would silently copy.
    DomainSettings(const DomainSettings&);
    // noexcept lets containers such as std::vector move their elements when they grow, where they
    // would otherwise copy them.
    DomainSettings(DomainSettings&&) noexcept;
    DomainSettings& operator=(const DomainSettings&);
    DomainSettings& operator=(DomainSettings&&) noexcept;
    ~DomainSettings();

    static DomainSettings fromJson(const platform::Json& json);
    // fromJson is static, so this is a plain function pointer that generic code can take from the
    // type. Of the records here only this one, the whole answer, has it.
    static constexpr auto fromJsonFactory = &DomainSettings::fromJson;
    platform::Json toJson() const;
    std::size_t hashCode() const;

    // A default comparison would take in zendraUrl and rabbitUrl and ignore notCompared(). Two
    // settings that differ only in these URLs are equal, so code that skips work on equal settings
    // does not notice a changed URL.
    bool operator==(const DomainSettings& other) const;
    static auto jsonFields() {
        namespace f = platform::field;
        using R = DomainSettings;
        // The field kind has to suit the member's type: integer for std::int64_t, optionalReal for
        // std::optional<double>, text for QString. When a member changes its type, its entry here
        // changes too.
        return platform::record(
            "DomainSettings", f::integer("id", &R::id), f::text("companyName", &R::companyName),
            f::text("domainName", &R::domainName), f::text("accountId", &R::accountId),
            f::text("marketSegment", &R::marketSegment), f::text("ownerName", &R::ownerName),
            f::text("tariffName", &R::tariffName), f::text("cityName", &R::cityName),
            f::recordList("widgets", &R::widgets), f::text("domainBlockInfo", &R::domainBlockInfo),
            f::optionalReal("callRestrictions", &R::callRestrictions),
            f::text("pickupNumber", &R::pickupNumber), f::integer("extLineId", &R::extLineId),
            f::text("timeZone", &R::timeZone), f::integer("maxErrorCount", &R::maxErrorCount),
            f::integer("timeout", &R::timeout), f::text("email", &R::email),
            f::integer("statusAdmBlock", &R::statusAdmBlock),
            f::integer("statusLockBalance", &R::statusLockBalance),
            f::optionalReal("callhistoryLifetime", &R::callhistoryLifetime),
            f::notRead("isEmailNotificationEnabled", &R::isEmailNotificationEnabled, false),
            f::optionalReal("emailNotificationBorder", &R::emailNotificationBorder),
            f::text("dvoTransfer", &R::dvoTransfer), f::text("dvoFaxTransfer", &R::dvoFaxTransfer),
            f::text("dvoConfConnect", &R::dvoConfConnect),
            f::text("dvoConfDisconnect", &R::dvoConfDisconnect), f::text("dvoHold", &R::dvoHold),
            f::enumeration("tdosDefence", &R::tdosDefence), f::integer("isHideFinance", &R::isHideFinance),
            f::text("additionalSpec1", &R::additionalSpec1), f::text("additionalSpec2", &R::additionalSpec2),
            f::optionalRecord("onHoldMusic", &R::onHoldMusic), f::notRead("extLines", &R::extLines),
            f::optionalRecord("counters", &R::counters), f::optionalRecord("domainsPool", &R::domainsPool),
            f::recordList("features", &R::features), f::notRead("timeZones", &R::timeZones),
            f::integer("s112Type", &R::s112Type), f::text("s112Url", &R::s112Url),
            f::text("zendraUrl", &R::zendraUrl).within("s112").notCompared(),
            f::text("rabbitUrl", &R::rabbitUrl).within("s112").notCompared());
    }
};

} // namespace pbxrest
