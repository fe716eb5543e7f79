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
        {"plain", "amqp://bus-user:Secret1@127.0.0.1:5673/ci",
         Parsed{false, "127.0.0.1", 5673, "ci", "bus-user", "Secret1"}, "amqp://127.0.0.1:5673/ci"},
        {"colons in the password", "amqp://u:a:b:c@h:1/v", Parsed{false, "h", 1, "v", "u", "a:b:c"},
         "amqp://h:1/v"},
        {"at signs in the password", "amqp://u:p@ss@w@rd@h/v",
         Parsed{false, "h", 5672, "v", "u", "p@ss@w@rd"}, "amqp://h:5672/v"},
        {"number sign and slash in the password", "amqp://u:p#1/x?@host:5672/v",
         Parsed{false, "host", 5672, "v", "u", "p#1/x?"}, "amqp://host:5672/v"},
        {"percent-encoded parts", "amqp://us%65r:p%40ss%3Aw%23@h/v%2Fx",
         Parsed{false, "h", 5672, "v/x", "user", "p@ss:w#"}, "amqp://h:5672/v%2Fx"},
        {"a percent sign that encodes nothing", "amqp://u:100%z@h/v",
         Parsed{false, "h", 5672, "v", "u", "100%z"}, "amqp://h:5672/v"},
        {"case kept but for scheme and host", "AMQP://User:PassWord@Bus.Example:5672/VHost",
         Parsed{false, "bus.example", 5672, "VHost", "User", "PassWord"}, "amqp://bus.example:5672/VHost"},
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
