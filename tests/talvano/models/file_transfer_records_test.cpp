// The records of a file transfer as they cross windows: their JSON, equality and text forms.
#include "platform/json/ordered_json.h"

#include "platform/json/json_decode_error.h"
#include "platform/json/json_text.h"
#include "talvano/models/file_target.h"
#include "talvano/models/file_transfer_status.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

using platform::Json;
using talvano::FileTarget;
using talvano::FileTransferState;
using talvano::FileTransferStatus;
using talvano::FileTransferType;
using talvano::PickedFile;

namespace {

// The name stays report.pdf whatever the arguments are, so two results can differ in folder and
// size alone. The bytes and the identifier are left unset, and the JSON below shows both as null.
PickedFile report(const char* path = "/home/u/report.pdf", std::int64_t size = 1024) {
    PickedFile file;
    file.name = QStringLiteral("report.pdf");
    file.path = QString::fromUtf8(path);
    file.size = size;
    return file;
}

// Peer 201, the direction send and the md5 are fixed, so two targets made here can differ in
// nothing but their file.
FileTarget target(PickedFile file = report()) {
    return FileTarget{QStringLiteral("201"), std::move(file), FileTransferType::send,
                      QStringLiteral("0123456789abcdef0123456789abcdef")};
}

// Turns the outcome of a call into one line of text that a table of cases can hold. A refused
// value gives "argument: " and its full message. A JSON value of the wrong kind gives "type: " and
// only the key, so a missing md5 becomes "type: md5". A call that returns gives "none", and an
// exception of another type passes through and fails the test.
std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::invalid_argument& e) {
        return std::string("argument: ") + e.what();
    } catch (const platform::JsonDecodeError& e) {
        return "type: " + e.key();
    }
    return "none";
}

TEST(FileTargetRecord, RoundTripsWithItsKeysInOrderAndComparesByKeyOnly) {
    const FileTarget key = target();
    const Json json = key.toJson();
    // The dumped text is compared so that the order of the keys and the written nulls are checked
    // along with the values.
    EXPECT_EQ(
        json.dump(),
        R"({"toId":"201","file":{"name":"report.pdf","path":"/home/u/report.pdf","bytes":null,"size":1024,)"
        R"("identifier":null},"transferType":"send","md5":"0123456789abcdef0123456789abcdef"})");
    // The record goes through text and the parser, so nothing that lives only in the Json object
    // can help it to come back.
    const FileTarget back = FileTarget::fromJson(platform::parseJson(platform::dumpJsonText(json)));
    EXPECT_EQ(back, key);
    // Equal targets say nothing about the folder or the size of their files, so the file needs a
    // comparison of its own.
    EXPECT_EQ(back.file, key.file);

    // Another folder and size: the same transfer, the same hash code.
    const FileTarget elsewhere = target(report("/tmp/other/report.pdf", 99));
    EXPECT_EQ(elsewhere, key);
    EXPECT_EQ(qHash(elsewhere), qHash(key));
    // The direction does belong to the key: with the peer, file and md5 unchanged, the other
    // direction is another transfer.
    FileTarget receiving = key;
    receiving.transferType = FileTransferType::recieve;
    EXPECT_NE(receiving, key);
    // The text written is spelt like the enumerator. Reading refuses the usual spelling, so
    // changing one side alone would break the exchange between windows.
    EXPECT_EQ(receiving.toJson()["transferType"], "recieve");

    PickedFile withBytes = report();
    // The length is given because the first byte is zero: without it the array would end there and
    // be empty. The byte 0xff has to be written as 255, not as a negative number.
    withBytes.bytes = QByteArray("\x00\xff", 2);
    EXPECT_EQ(withBytes.toJson()["bytes"], Json::parse("[0,255]"));
    EXPECT_EQ(PickedFile::fromJson(withBytes.toJson()), withBytes);
    EXPECT_TRUE(key.toString().startsWith(QStringLiteral("FileTarget send -> 201 [")));
    EXPECT_TRUE(key.toString().endsWith(QStringLiteral("], md5 0123456789abcdef0123456789abcdef")));
}

TEST(FileTargetRecord, RefusesValuesOfTheWrongKind) {
    // Each case starts from this valid record and spoils one thing, so the error can have only
    // that cause.
    const Json good = target().toJson();
    struct Case {
        const char* name;
        std::function<void(Json&)> edit;
        std::string error;
    };
    // The direction is refused with an argument error that lists the supported values, and a
    // missing key and a null give the same message. The other fields give a type error with the
    // innermost key: a bad size inside the file reports "size", not "file". In the last case 300
    // does not fit in a byte.
    const std::vector<Case> cases{
        {"receive misspelt the usual way", [](Json& j) { j["transferType"] = "receive"; },
         "argument: `receive` is not one of the supported values: recieve, send"},
        {"no direction", [](Json& j) { j.erase("transferType"); },
         "argument: A value must be provided. Supported values: recieve, send"},
        {"null direction", [](Json& j) { j["transferType"] = nullptr; },
         "argument: A value must be provided. Supported values: recieve, send"},
        {"peer a number", [](Json& j) { j["toId"] = 201; }, "type: toId"},
        {"hash missing", [](Json& j) { j.erase("md5"); }, "type: md5"},
        {"file a text", [](Json& j) { j["file"] = "report.pdf"; }, "type: file"},
        {"size a text", [](Json& j) { j["file"]["size"] = "1024"; }, "type: size"},
        {"name missing", [](Json& j) { j["file"].erase("name"); }, "type: name"},
        {"path a number", [](Json& j) { j["file"]["path"] = 5; }, "type: path"},
        {"bytes not bytes", [](Json& j) { j["file"]["bytes"] = Json::parse("[1,300]"); }, "type: bytes"},
    };
    for (const auto& c : cases) {
        // The edit works on a copy, otherwise the damage of one case would carry over into the
        // next.
        Json json = good;
        c.edit(json);
        EXPECT_EQ(errorOf([&] { (void)FileTarget::fromJson(json); }), c.error) << c.name;
    }
}

TEST(FileTransferStatusRecord, ReadsDefaultsNumbersAndStates) {
    // No key is required here: an empty object reads as the default status, while a target with a
    // missing key is refused.
    const FileTransferStatus empty = FileTransferStatus::fromJson(Json::object());
    EXPECT_EQ(empty, FileTransferStatus{});
    EXPECT_EQ(empty.transferState, FileTransferState::approving);
    EXPECT_FALSE(empty.windowController);

    // A whole number is accepted for a field that holds a double.
    EXPECT_DOUBLE_EQ(FileTransferStatus::fromJson(Json::parse(R"({"percents":50})")).percents, 50.0);
    EXPECT_EQ(
        errorOf([] { (void)FileTransferStatus::fromJson(Json::parse(R"({"transferState":"paused"})")); }),
        "argument: `paused` is not one of the supported values: transferred, transferring, "
        "connectingToProxy, approving, declined, error");

    FileTransferStatus status;
    // 12.5 has an exact binary form, so the text and equality checks below need no tolerance.
    status.percents = 12.5;
    status.currentBytes = 128;
    status.fileTransferError = QStringLiteral("Peer disconnected");
    status.transferState = FileTransferState::error;
    status.windowController = 3;
    // The window controller is set to 3 and still has no key in the output.
    EXPECT_EQ(
        status.toJson().dump(),
        R"({"percents":12.5,"currentBytes":128,"fileTransferError":"Peer disconnected","transferState":"error"})");
    FileTransferStatus back = FileTransferStatus::fromJson(status.toJson());
    EXPECT_FALSE(back.windowController); // never crosses windows
    // Putting the controller back by hand leaves the fields that did cross to decide the
    // comparison.
    back.windowController = 3;
    EXPECT_EQ(back, status);
    EXPECT_EQ(status.toString(),
              QStringLiteral("FileTransferStatus(percents: 12.5, currentBytes: 128, "
                             "fileTransferError: Peer disconnected, transferState: "
                             "FileTransferState.error, windowController: WindowController(3))"));
    // These are the six states that the refusal message above lists. Each must come back from its
    // own text.
    for (const auto state : {FileTransferState::transferred, FileTransferState::transferring,
                             FileTransferState::connectingToProxy, FileTransferState::approving,
                             FileTransferState::declined, FileTransferState::error}) {
        EXPECT_EQ(talvano::fileTransferStateFromText(talvano::fileTransferStateText(state)), state);
    }
}

TEST(FileTransferHash, IsAFreshRandomTokenOf32HexCharacters) {
    std::set<QString> seen;
    for (int i = 0; i < 64; ++i) {
        const QString hash = talvano::newTransferHash();
        EXPECT_EQ(hash.size(), 32);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(hash).hasMatch())
            << hash.toStdString();
        seen.insert(hash);
    }
    // Thirty-two hex characters have room for 128 bits, so a repeat among 64 random tokens would
    // point to the generator, not to chance.
    EXPECT_EQ(seen.size(), 64U);
}

TEST(FileTcpTargetRecord, ComesFromTheApplicationProxy) {
    struct Case {
        std::optional<QString> proxy;
        std::optional<talvano::FileTcpTarget> expected;
    };
    // Angle brackets around the address are dropped. Text without a port, text with a second colon
    // and an absent proxy all give no target, without an exception. 65535 is the largest port that
    // 16 bits can hold.
    const std::vector<Case> cases{
        {QStringLiteral("relay.example:5000"), talvano::FileTcpTarget{QStringLiteral("relay.example"), 5000}},
        {QStringLiteral("<relay.example:5000>"),
         talvano::FileTcpTarget{QStringLiteral("relay.example"), 5000}},
        {QStringLiteral("relay.example"), std::nullopt},
        {QStringLiteral("a:b:5000"), std::nullopt},
        {std::nullopt, std::nullopt},
        {QStringLiteral("relay.example:65535"),
         talvano::FileTcpTarget{QStringLiteral("relay.example"), 65535}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(talvano::fileTcpTargetFromProxy(c.proxy), c.expected)
            << c.proxy.value_or("null").toStdString();
    }
    // Refused, not cut down to 16 bits (70000 would become 4464).
    for (const char* proxy : {"relay.example:http", "relay.example:65536", "relay.example:70000",
                              "relay.example:-1", "relay.example:4294972296"}) {
        // Once the text has the form of host and port, a bad port throws instead of giving no
        // target. The last value is 4294967296 + 5000, which would pass as port 5000 if it were
        // cut down to 32 bits.
        EXPECT_THROW((void)talvano::fileTcpTargetFromProxy(QString::fromLatin1(proxy)), std::invalid_argument)
            << proxy;
    }
}

} // namespace
