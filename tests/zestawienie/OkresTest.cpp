/*
 * Checks how periods and invoice dates are read from text, how a period is written back and
 * described, and how the month before a given moment is found. Both ends of a period belong to it.
 * Most tests loop over a table and print the text of a failing case, so a new form needs only a
 * new row.
 */
#include "zestawienie/Okres.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

struct PeriodCase {
    const char* text;
    Dzien od;
    Dzien doDnia;
};

TEST(OkresTest, ReadsEveryFormTheCommandTakes) {
    // Quarter n runs from month 3n-2 to 3n, so q4 is October to December. 1900 has no 29 February,
    // as a century year must divide by 400, which 2000 does.
    const PeriodCase cases[] = {
        {"2026-11", {2026, 11, 1}, {2026, 11, 30}},
        {"2026-12", {2026, 12, 1}, {2026, 12, 31}},
        {"2024-02", {2024, 2, 1}, {2024, 2, 29}}, // a leap year's February
        {"2026-02", {2026, 2, 1}, {2026, 2, 28}},
        {"2000-02", {2000, 2, 1}, {2000, 2, 29}},
        {"1900-02", {1900, 2, 1}, {1900, 2, 28}},
        {"2026-Q1", {2026, 1, 1}, {2026, 3, 31}},
        {"2026-q4", {2026, 10, 1}, {2026, 12, 31}},
        {"2026", {2026, 1, 1}, {2026, 12, 31}},
        {" 2026-11-01..2026-11-15 ", {2026, 11, 1}, {2026, 11, 15}},
        {"01.11.2026 .. 30.11.2026", {2026, 11, 1}, {2026, 11, 30}},
        {"2024-02-29..2024-02-29", {2024, 2, 29}, {2024, 2, 29}},
    };
    for (const PeriodCase& c : cases) {
        Okres okres;
        ASSERT_TRUE(Okres::Czytaj(c.text, okres)) << c.text;
        EXPECT_EQ(okres.od, c.od) << c.text;
        EXPECT_EQ(okres.doDnia, c.doDnia) << c.text;
        // What Zapis writes reads back as the same period.
        Okres again;
        ASSERT_TRUE(Okres::Czytaj(okres.Zapis().c_str(), again)) << okres.Zapis();
        EXPECT_EQ(again.od, okres.od);
        EXPECT_EQ(again.doDnia, okres.doDnia);
    }
}

TEST(OkresTest, RefusesWhatIsNoPeriodAndLeavesThePeriodAlone) {
    const char* const bad[] = {"",
                               "2026-13",
                               "2026-00",
                               "2026-Q5",
                               "2026-Q0",
                               "26-11",
                               "2026-1",
                               "2026-11x",
                               "listopad",
                               "2026-02-29..2026-03-01", // no such day
                               "2026-11-30..2026-11-01", // ends before it begins
                               "2026-11-01..",
                               "2026-11-01-2026-11-30",
                               "0000"};
    for (const char* text : bad) {
        // Starts from a valid period that none of the texts names, so a refused read that still
        // wrote the first day would show.
        Okres okres{{2001, 1, 1}, {2001, 1, 31}};
        EXPECT_FALSE(Okres::Czytaj(text, okres)) << text;
        EXPECT_EQ(okres.od, (Dzien{2001, 1, 1})) << text;
    }
    Okres okres;
    EXPECT_FALSE(Okres::Czytaj(nullptr, okres));
}

TEST(OkresTest, InvoiceDatesAreReadAsUsersTypeThem) {
    struct DateCase {
        const char* text;
        bool ok;
        Dzien day;
    };
    // One-digit days and months are accepted, but a two-digit year, slashes or trailing words are
    // not.
    const DateCase cases[] = {
        {"25.12.2026", true, {2026, 12, 25}},
        {"5.1.2026", true, {2026, 1, 5}},
        {" 2026-12-25 ", true, {2026, 12, 25}},
        {"29.02.2024", true, {2024, 2, 29}},
        {"29.02.2026", false, {}},
        {"31.04.2026", false, {}},
        {"25.12.26", false, {}},
        {"", false, {}},
        {"25.12.2026 r.", false, {}},
        {"2026/12/25", false, {}},
    };
    for (const DateCase& c : cases) {
        Dzien day;
        EXPECT_EQ(CzytajDate(c.text, day), c.ok) << c.text;
        // After a refusal the day is not compared, so nothing is promised about its value.
        if (c.ok) {
            EXPECT_EQ(day, c.day) << c.text;
        }
    }
}

TEST(OkresTest, DescribesThePeriodInPolish) {
    // A single whole month, quarter or year is named; October with November is neither, so its
    // dates are given.
    const std::pair<const char*, const char*> cases[] = {
        {"2026-11", "listopad 2026"},
        {"2026-Q4", "IV kwartał 2026"},
        {"2026-Q1", "I kwartał 2026"},
        {"2026", "rok 2026"},
        {"2026-11-01..2026-11-15", "01.11.2026 – 15.11.2026"},
        {"2026-10-01..2026-11-30", "01.10.2026 – 30.11.2026"},
    };
    for (const auto& [text, description] : cases) {
        Okres okres;
        ASSERT_TRUE(Okres::Czytaj(text, okres));
        EXPECT_EQ(okres.Opis(), description) << text;
    }
}

// mktime takes local time, so the zone is set first. Half past midnight on 1 January in Warsaw is
// still 31 December in UTC, where the previous month would be November.
TEST(OkresTest, ThePreviousMonthOfJanuaryIsDecemberOfTheYearBefore) {
    ::setenv("TZ", "Europe/Warsaw", 1);
    ::tzset();
    tm when{};
    // tm counts years from 1900 and months from 0.
    when.tm_year = 2027 - 1900;
    when.tm_mon = 0;
    when.tm_mday = 1;
    when.tm_hour = 0;
    when.tm_min = 30;
    when.tm_isdst = -1;
    Okres okres = Okres::PoprzedniMiesiac(std::mktime(&when));
    EXPECT_EQ(okres.od, (Dzien{2026, 12, 1}));
    EXPECT_EQ(okres.doDnia, (Dzien{2026, 12, 31}));
    // 31 March has no same day in February, so the end must come from February's own length, 29 in
    // 2024.
    when.tm_year = 2024 - 1900;
    when.tm_mon = 2;
    when.tm_mday = 31;
    when.tm_hour = 12;
    // mktime has overwritten this with January's winter time; -1 makes it work out summer time
    // anew for 31 March.
    when.tm_isdst = -1;
    okres = Okres::PoprzedniMiesiac(std::mktime(&when));
    EXPECT_EQ(okres.doDnia, (Dzien{2024, 2, 29}));
}

} // namespace
