#include "platform/amqp/amqp_address.h"

#include <gtest/gtest.h>

#include <optional>

using platform::AmqpAddress;

namespace {

struct Parsed {
    bool tls;
    const char* host;
    int port;
    const char* virtualHost;
    const char* user; // null: no user information
    const char* password;
};

} // namespace

TEST(AmqpAddress, ReadsEachPartAsWritten) {
    const struct {
        const char* name;
        const char* text;
        std::optional<Parsed> parsed; // none: not an address
        const char* loggable;
    } cases[] = {
        {"plain", "amqp://bus-user:secret1@127.0.0.1:5673/ci",
         Parsed{false, "127.0.0.1", 5673, "ci", "bus-user", "secret1"}, "amqp://127.0.0.1:5673/ci"},
        {"colons in the password", "amqp://u:a:b:c@h:1/v", Parsed{false, "h", 1, "v", "u", "a:b:c"},
         "amqp://h:1/v"},
        {"at signs in the password", "amqp://u:p@ss@w@rd@h/v",
         Parsed{false, "h", 5672, "v", "u", "p@ss@w@rd"}, "amqp://h:5672/v"},
        {"number sign and slash in the password", "amqp://u:p#1/x?@host:5672/v",
         Parsed{false, "host", 5672, "v", "u", "p#1/x?"}, "amqp://host:5672/v"},
        {"percent-encoded parts", "amqp://us%65r:p%40ss%3Aw%23@h/v%2Fx",
         Parsed{false, "h", 5672, "v/x", "user", "p@ss:w#"}, "amqp://h:5672/v%2fx"},
        {"a percent sign that encodes nothing", "amqp://u:100%z@h/v",
         Parsed{false, "h", 5672, "v", "u", "100%z"}, "amqp://h:5672/v"},
        // The broker accounts are made for the lower-cased address, password included.
        {"all lower-cased", "AMQP://User:PassWord@Bus.Example:5672/VHost",
         Parsed{false, "bus.example", 5672, "vhost", "user", "password"}, "amqp://bus.example:5672/vhost"},
        {"lower-cased before decoding", "amqp://u:P%41ss%C3%A9@h/v",
         Parsed{false, "h", 5672, "v", "u", "pAss\u00e9"}, "amqp://h:5672/v"},
        {"lower-cased beyond ASCII", "amqp://u:\u00c9T\u00c9@h/v",
         Parsed{false, "h", 5672, "v", "u", "\u00e9t\u00e9"}, "amqp://h:5672/v"},
        {"single-label host", "amqp://rabbit:1234", Parsed{false, "rabbit", 1234, "/", nullptr, nullptr},
         "amqp://rabbit:1234"},
        {"no port", "amqp://u:p@bus.example/v", Parsed{false, "bus.example", 5672, "v", "u", "p"},
         "amqp://bus.example:5672/v"},
        {"no path", "amqp://u:p@bus.example:5673", Parsed{false, "bus.example", 5673, "/", "u", "p"},
         "amqp://bus.example:5673"},
        {"empty path", "amqp://bus.example/", Parsed{false, "bus.example", 5672, "/", nullptr, nullptr},
         "amqp://bus.example:5672/"},
        {"no user information", "amqp://127.0.0.1:5672/demo",
         Parsed{false, "127.0.0.1", 5672, "demo", nullptr, nullptr}, "amqp://127.0.0.1:5672/demo"},
        {"user without password", "amqp://lonely@h/v", Parsed{false, "h", 5672, "v", nullptr, nullptr},
         "amqp://h:5672/v"},
        {"empty password", "amqp://u:@h/v", Parsed{false, "h", 5672, "v", "u", ""}, "amqp://h:5672/v"},
        {"amqps", "amqps://u:p@bus.example/v", Parsed{true, "bus.example", 5671, "v", "u", "p"},
         "amqps://bus.example:5671/v"},
        {"amqps with port", "amqps://bus.example:5999",
         Parsed{true, "bus.example", 5999, "/", nullptr, nullptr}, "amqps://bus.example:5999"},
        {"IPv6 host", "amqp://u:p@[::1]:5673/v", Parsed{false, "::1", 5673, "v", "u", "p"},
         "amqp://[::1]:5673/v"},
        {"spaces around", "  amqp://h/v \n", Parsed{false, "h", 5672, "v", nullptr, nullptr},
         "amqp://h:5672/v"},
        {"query after the path", "amqp://h/v?heartbeat=10", Parsed{false, "h", 5672, "v", nullptr, nullptr},
         "amqp://h:5672/v"},
        {"other scheme", "http://u:secret@h/v", std::nullopt, "(not a broker address)"},
        {"no scheme", "u:secret@h/v", std::nullopt, "(not a broker address)"},
        {"port not a number", "amqp://u:secret@h:port/v", std::nullopt, "(not a broker address)"},
        {"port out of range", "amqp://u:secret@h:70000/v", std::nullopt, "(not a broker address)"},
        {"no host", "amqp://u:secret@:5672/v", std::nullopt, "(not a broker address)"},
        {"empty", "", std::nullopt, "(not a broker address)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto address = AmqpAddress::parse(QString::fromUtf8(c.text));
        EXPECT_EQ(platform::loggableAmqpAddress(QString::fromUtf8(c.text)), QString::fromUtf8(c.loggable));
        ASSERT_EQ(address.has_value(), c.parsed.has_value());
        if (!address) {
            continue;
        }
        EXPECT_EQ(address->tls, c.parsed->tls);
        EXPECT_EQ(address->host, QString::fromUtf8(c.parsed->host));
        EXPECT_EQ(address->port, c.parsed->port);
        EXPECT_EQ(address->virtualHost, QString::fromUtf8(c.parsed->virtualHost));
        EXPECT_EQ(address->user,
                  c.parsed->user ? std::optional(QString::fromUtf8(c.parsed->user)) : std::nullopt);
        EXPECT_EQ(address->password,
                  c.parsed->password ? std::optional(QString::fromUtf8(c.parsed->password)) : std::nullopt);
        EXPECT_EQ(address->loggable(), QString::fromUtf8(c.loggable));
    }
}

// Addresses that could make the client reach a host other than the one logged, sign in with
// other credentials than written, or show a credential as a host: each is refused with a
// reason that quotes nothing of the text.
TEST(AmqpAddress, RefusesHostileAddressesWithoutQuotingThem) {
    using namespace Qt::StringLiterals;
    const struct {
        const char* name;
        QString text;
        const char* reason;
    } cases[] = {
        {"NUL in the host", u"amqp://u:s3cr3t@h\0evil.example:5672/v"_s,
         "the address holds a control character"},
        {"line break in the host", u"amqp://u:s3cr3t@h\nevil.example/v"_s,
         "the address holds a control character"},
        {"DEL in the password", u"amqp://u:s3cr3t\x7f@h/v"_s, "the address holds a control character"},
        {"percent in the host", u"amqp://u:s3cr3t@h%2eevil.example/v"_s,
         "the host holds a space, a control character, \":\", \"%\" or \"\\\""},
        {"backslash in the host", u"amqp://u:s3cr3t@h\\evil.example/v"_s,
         "the host holds a space, a control character, \":\", \"%\" or \"\\\""},
        {"space in the host", u"amqp://u:s3cr3t@h evil/v"_s,
         "the host holds a space, a control character, \":\", \"%\" or \"\\\""},
        {"not an IPv6 address in brackets", u"amqp://u:s3cr3t@[evil.example]:5672/v"_s,
         "the host in \"[...]\" is not an IPv6 address"},
        {"NUL after the port's digits", u"amqp://u:s3cr3t@h:5672\0/v"_s,
         "the address holds a control character"},
        {"port with a sign", u"amqp://u:s3cr3t@h:+5672/v"_s, "the port is not a number from 1 to 65535"},
        {"port with spaces", u"amqp://u:s3cr3t@h: 5672/v"_s, "the port is not a number from 1 to 65535"},
        {"port of six digits", u"amqp://u:s3cr3t@h:005672/v"_s, "the port is not a number from 1 to 65535"},
        {"port 0", u"amqp://u:s3cr3t@h:0/v"_s, "the port is not a number from 1 to 65535"},
        {"%FF in the password", u"amqp://u:s3cr3t%ff@h/v"_s,
         "the user name or password is not UTF-8 text once decoded, or holds a NUL"},
        {"a cut UTF-8 sequence in the user", u"amqp://s3cr3t%c3:p@h/v"_s,
         "the user name or password is not UTF-8 text once decoded, or holds a NUL"},
        {"%00 in the password", u"amqp://u:s3cr3t%00tail@h/v"_s,
         "the user name or password is not UTF-8 text once decoded, or holds a NUL"},
        {"%FF in the virtual host", u"amqp://u:s3cr3t@h/v%ff"_s,
         "the virtual host is not UTF-8 text once decoded, or holds a NUL"},
        {"user and password without @host", u"amqp://u:s3cr3t"_s,
         "the port is not a number from 1 to 65535, or the user information has no \"@host\" after it"},
        {"user and password without @host, with a path", u"amqp://u:s3cr3t/v"_s,
         "the port is not a number from 1 to 65535, or the user information has no \"@host\" after it"},
        {"user and a password with colons, without @host", u"amqp://u:s3cr3t:5672"_s,
         "the host holds a space, a control character, \":\", \"%\" or \"\\\""},
        {"nothing after the @", u"amqp://u:s3cr3t@"_s, "the address has no host"},
        {"a path right after the @", u"amqp://u:s3cr3t@/v"_s, "the address has no host"},
        {"unclosed bracket", u"amqp://u:s3cr3t@[::1/v"_s, "the host's \"[\" is not closed"},
        {"other scheme", u"https://u:s3cr3t@h/v"_s, "not an amqp:// or amqps:// address"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString why;
        EXPECT_FALSE(AmqpAddress::parse(c.text, &why).has_value());
        EXPECT_EQ(why, QString::fromUtf8(c.reason));
        EXPECT_FALSE(why.contains(QStringLiteral("s3cr3t")));
        EXPECT_EQ(platform::loggableAmqpAddress(c.text), QStringLiteral("(not a broker address)"));
    }
}
