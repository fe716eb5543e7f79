/*
 * Generates a contact book purely from running numbers, so each run and each program that includes
 * it works on identical data. domainFixture() builds the list from the name tables, and fixture()
 * keeps one copy of it for the life of the process. Benchmarks that only read should go through
 * fixture().
 */
#pragma once

// The domain users' book the contact benchmarks share: 50 groups of 100 users with logins,
// extensions, e-mails and a mobile number each.
#include "talvano/models/contact_group.h"

#include <array>

namespace benchsupport {

using talvano::Contact;
using talvano::ContactGroup;
using talvano::ContactType;

// Should stay a multiple of groupSize: the group count is an integer division, so a remainder
// would be dropped.
inline constexpr int contactCount = 5000;
inline constexpr int groupSize = 100;

inline const std::array<const char*, 12> firstNames{"Иван", "Мария", "Пётр", "Анна",  "Сергей", "Ольга",
                                             "Alex", "Nina",  "Олег", "Дарья", "Борис",  "Елена"};
inline const std::array<const char*, 10> lastNames{"Иванов", "Петрова",  "Сидоров", "Smith",   "Кузнецова",
                                            "Попов",  "Новикова", "Морозов", "Волкова", "ДДС-Дежурный"};

inline QList<ContactGroup> domainFixture() {
    QList<ContactGroup> groups;
    for (int g = 0; g < contactCount / groupSize; ++g) {
        ContactGroup group;
        group.id = g + 1;
        group.displayName = QStringLiteral("Отдел %1").arg(g + 1);
        group.contactType = ContactType::domainUsers;
        group.domainName = QStringLiteral("bench.vats.test");
        group.groupPin = 9000 + g;
        for (int i = 0; i < groupSize; ++i) {
            const int n = g * groupSize + i;
            Contact c;
            c.id = n + 1;
            c.contactType = ContactType::domainUsers;
            // The last name advances once per full round of first names, giving 120 pairs before
            // they repeat; the number keeps names unique. Contact 123 takes first name 123 % 12 =
            // 3 and last name 10 % 10 = 0: "Анна Иванов 123".
            c.displayName = QString::fromUtf8(firstNames[n % firstNames.size()]) + QLatin1Char(' ') +
                            QString::fromUtf8(lastNames[(n / firstNames.size()) % lastNames.size()]) +
                            QLatin1Char(' ') + QString::number(n);
            c.name = QStringLiteral("user%1").arg(n);
            c.pin = 1000 + n;
            c.email = QStringLiteral("user%1@bench.vats.test").arg(n);
            c.domainName = group.domainName;
            // Padded to seven digits: contact 123 gets +79990000123.
            c.numbers = {pbxrest::AddressNumber{-1, QStringLiteral("+7999%1").arg(n, 7, 10, QLatin1Char('0')),
                                                pbxrest::NumberType::mobile}};
            group.contacts.append(c);
        }
        group.childNum = groupSize;
        groups.append(group);
    }
    return groups;
}

// Built on the first call, so call it once before timing to keep the construction out of a
// measurement.
inline const QList<ContactGroup>& fixture() {
    static const QList<ContactGroup> groups = domainFixture();
    return groups;
}

} // namespace benchsupport
