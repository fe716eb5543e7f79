#pragma once

// The signed-in user's call history: one page of entries, each with its direction marks, its far
// party and the reference to its recording, and a recording's content.

#include "platform/json/record_fields.h"

#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace pbxrest {

// One direction mark of a call; the titles choose the call icon.
struct CallHistory_Direction_Item {
    QString image;
    QString title;

    static CallHistory_Direction_Item fromJson(const platform::Json& json);
    platform::Json toJson() const;
    std::size_t hashCode() const;

    bool operator==(const CallHistory_Direction_Item&) const = default;
    static auto jsonFields() {
        namespace f = platform::field;
        using R = CallHistory_Direction_Item;
        return platform::record("CallHistory$Direction$Item", f::text("image", &R::image),
                                f::text("title", &R::title));
    }
};

// Reference to a call's recording; without an id there is nothing to play.
struct CallHistory_Record {
    std::optional<QString> id;
    std::optional<double> duration;

    static CallHistory_Record fromJson(const platform::Json& json);
    platform::Json toJson() const;
    std::size_t hashCode() const;

    bool operator==(const CallHistory_Record&) const = default;
    static auto jsonFields() {
        namespace f = platform::field;
        using R = CallHistory_Record;
        return platform::record("CallHistory$Record", f::optionalText("id", &R::id),
                                f::optionalReal("duration", &R::duration));
    }
};

// The far party of a call.
struct Abonent {
    QString caller;
    QString callerNumber;
    QString callerPosition;
    std::optional<double> contactId;
    std::optional<double> contactType;
    std::int64_t isPin = 0;

    static Abonent fromJson(const platform::Json& json);
    platform::Json toJson() const;
    std::size_t hashCode() const;

    bool operator==(const Abonent&) const = default;
    static auto jsonFields() {
        namespace f = platform::field;
        using R = Abonent;
        return platform::record(
            "Abonent", f::text("caller", &R::caller), f::text("callerNumber", &R::callerNumber),
            f::text("callerPosition", &R::callerPosition), f::optionalReal("contactId", &R::contactId),
            f::optionalReal("contactType", &R::contactType), f::integer("isPin", &R::isPin));
    }
};

// One call of the history; "abonent" is required.
struct CallHistory {
    QString id;
    QList<CallHistory_Direction_Item> direction;
    QString dateTime;
    Abonent abonent;
    QString duration;
    bool isFMC = false;
    std::int64_t isRead = 0;
    std::optional<CallHistory_Record> record;

    // Defined in the source: copying, moving and destroying all these members is compiled once.
    CallHistory();
    CallHistory(const CallHistory&);
    CallHistory(CallHistory&&) noexcept;
    CallHistory& operator=(const CallHistory&);
    CallHistory& operator=(CallHistory&&) noexcept;
    ~CallHistory();

    static CallHistory fromJson(const platform::Json& json);
    platform::Json toJson() const;
    std::size_t hashCode() const;

    bool operator==(const CallHistory&) const;
    static auto jsonFields() {
        namespace f = platform::field;
        using R = CallHistory;
        return platform::record("CallHistory", f::text("id", &R::id),
                                f::recordList("direction", &R::direction), f::text("dateTime", &R::dateTime),
                                f::requiredRecord("abonent", &R::abonent), f::text("duration", &R::duration),
                                f::flag("isFMC", &R::isFMC), f::integer("isRead", &R::isRead),
                                f::optionalRecord("record", &R::record));
    }
};

// Answer of GET "/user/{id}/call_history": one page, entries in answer order.
struct CallHistoryResultSet {
    double totalCount = 0;
    QList<CallHistory> data;

    static CallHistoryResultSet fromJson(const platform::Json& json);
    static constexpr auto fromJsonFactory = &CallHistoryResultSet::fromJson;
    platform::Json toJson() const;
    std::size_t hashCode() const;

    bool operator==(const CallHistoryResultSet&) const = default;
    static auto jsonFields() {
        namespace f = platform::field;
        using R = CallHistoryResultSet;
        return platform::record("CallHistoryResultSet", f::requiredReal("totalCount", &R::totalCount),
                                f::recordList("data", &R::data));
    }
};

// Answer of the call-record request in the "json" format; "data" is the recording in Base64, kept
// exactly as received.
struct FileData {
    QString data;
    QString mimeType;
    QString filename;

    static FileData fromJson(const platform::Json& json);
    static constexpr auto fromJsonFactory = &FileData::fromJson;
    platform::Json toJson() const;
    std::size_t hashCode() const;

    bool operator==(const FileData&) const = default;
    static auto jsonFields() {
        namespace f = platform::field;
        using R = FileData;
        return platform::record("FileData", f::text("data", &R::data), f::text("mimeType", &R::mimeType),
                                f::text("filename", &R::filename));
    }
};

} // namespace pbxrest
