#include "ksef/TerminOffline.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using namespace std::chrono;
using namespace termin_offline;

constexpr Dzien D(int y, unsigned m, unsigned d) {
    return Dzien{year(y), month(m), day(d)};
}

std::string Text(Dzien d) {
    return std::to_string(int(d.year())) + "-" + std::to_string(unsigned(d.month())) + "-" +
           std::to_string(unsigned(d.day()));
}

TEST(TerminOfflineTest, EasterAndTheFeastsThatFollowIt) {
    const std::pair<int, Dzien> easters[] = {
        {2024, D(2024, 3, 31)}, {2025, D(2025, 4, 20)}, {2026, D(2026, 4, 5)},
        {2027, D(2027, 3, 28)}, {2028, D(2028, 4, 16)}, {2038, D(2038, 4, 25)},
    };
    for (const auto& [y, easter] : easters)
        EXPECT_EQ(Wielkanoc(year(y)), easter) << y;
    // Easter Monday and Corpus Christi of 2026 and 2027, Pentecost falls on a Sunday anyway.
    for (Dzien d : {D(2026, 4, 6), D(2026, 6, 4), D(2027, 3, 29), D(2027, 5, 27)}) {
        EXPECT_TRUE(JestSwietem(d));
        EXPECT_FALSE(JestDniemRoboczym(d));
    }
    EXPECT_TRUE(JestDniemRoboczym(D(2026, 4, 7)));
    EXPECT_TRUE(JestDniemRoboczym(D(2026, 6, 5)));
}

// Every day of 2026 and 2027 against the calendar's own list of days off: the deadline of an
// invoice issued offline24 that day is the first later day on no weekend and on no holiday.
TEST(TerminOfflineTest, AYearOfOffline24DeadlinesAcrossTheHolidays) {
    const std::set<Dzien> holidays = {
        D(2026, 1, 1),   D(2026, 1, 6),   D(2026, 4, 5),   D(2026, 4, 6),   D(2026, 5, 1),
        D(2026, 5, 3),   D(2026, 5, 24),  D(2026, 6, 4),   D(2026, 8, 15),  D(2026, 11, 1),
        D(2026, 11, 11), D(2026, 12, 24), D(2026, 12, 25), D(2026, 12, 26), D(2027, 1, 1),
        D(2027, 1, 6),   D(2027, 3, 28),  D(2027, 3, 29),  D(2027, 5, 1),   D(2027, 5, 3),
        D(2027, 5, 16),  D(2027, 5, 27),  D(2027, 8, 15),  D(2027, 11, 1),  D(2027, 11, 11),
        D(2027, 12, 24), D(2027, 12, 25), D(2027, 12, 26), D(2028, 1, 1),   D(2028, 1, 6),
    };
    auto off = [&](sys_days d) {
        const weekday w{d};
        return w == Saturday || w == Sunday || holidays.count(Dzien{d}) > 0;
    };
    for (sys_days d{D(2026, 1, 1)}; d <= sys_days{D(2027, 12, 31)}; d += days{1}) {
        EXPECT_EQ(JestDniemRoboczym(Dzien{d}), !off(d)) << Text(Dzien{d});
        sys_days expected = d + days{1};
        while (off(expected))
            expected += days{1};
        EXPECT_EQ(TerminPrzeslania(Tryb::Offline24, Dzien{d}, Dzien{d}), Dzien{expected})
            << Text(Dzien{d});
    }
}

TEST(TerminOfflineTest, DeadlinesOfEachMode) {
    struct Case {
        Tryb tryb;
        Dzien wystawienia;
        Dzien koniec;
        Dzien termin;
    };
    const Case cases[] = {
        // Christmas: issued on the 23rd, the next working day is the 28th.
        {Tryb::Offline24, D(2026, 12, 23), D(2026, 12, 23), D(2026, 12, 28)},
        {Tryb::Offline24, D(2026, 12, 24), D(2026, 12, 24), D(2026, 12, 28)},
        // Before Easter 2027: Thursday the 25th of March gives Friday; Friday gives Tuesday.
        {Tryb::Offline24, D(2027, 3, 25), D(2027, 3, 25), D(2027, 3, 26)},
        {Tryb::Offline24, D(2027, 3, 26), D(2027, 3, 26), D(2027, 3, 30)},
        // An unavailability ending on a Friday before a long weekend in May.
        {Tryb::Niedostepnosc, D(2026, 4, 29), D(2026, 4, 30), D(2026, 5, 4)},
        // The guide's example: a failure ended on Saturday 12 July 2025, seven working days
        // later is Tuesday the 22nd.
        {Tryb::Awaria, D(2025, 7, 8), D(2025, 7, 12), D(2025, 7, 22)},
        // A failure ending on the 23rd of December 2026: 28, 29, 30, 31 Dec, 4, 5, 7 Jan.
        {Tryb::Awaria, D(2026, 12, 20), D(2026, 12, 23), D(2027, 1, 7)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TerminPrzeslania(c.tryb, c.wystawienia, c.koniec), c.termin)
            << Text(c.wystawienia);
}

} // namespace
