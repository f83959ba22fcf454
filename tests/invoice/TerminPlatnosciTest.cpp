/*
 * Runs typed payment terms through CzytajTerminPlatnosci and compares both its answer and the day
 * count it hands back.
 */
#include "invoice/TerminPlatnosci.h"

#include <gtest/gtest.h>

namespace {

// A whole number of days from 0 to 3650; everything else is no term.
TEST(TerminPlatnosci, OnlyWholeDaysFromZeroToTenYears) {
    const struct {
        const char* text;
        bool term;
        int days;
    } cases[] = {
        {"7", true, 7},     {"0", true, 0},      {" 14 ", true, 14},
        {"\t30", true, 30}, {"007", true, 7},    {"3650", true, 3650},
        {"3651", false, 0}, {"36500", false, 0}, {"99999999999999999999", false, 0},
        {"", false, 0},     {"   ", false, 0},   {"-1", false, 0},
        {"+7", false, 0},   {"7,5", false, 0},   {"7.5", false, 0},
        {"1e3", false, 0},  {"7 dni", false, 0}, {"abc", false, 0},
        {"1 4", false, 0},
    };
    for (const auto& c : cases) {
        // No accepted term is negative, so -99 found afterwards proves that a refused text left
        // the caller's variable as it was; a zero here could not be told from the accepted term
        // "0".
        int days = -99;
        EXPECT_EQ(CzytajTerminPlatnosci(c.text, days), c.term) << "'" << c.text << "'";
        EXPECT_EQ(days, c.term ? c.days : -99) << "'" << c.text << "'";
    }
    int days = 0;
    EXPECT_FALSE(CzytajTerminPlatnosci(nullptr, days));
}

} // namespace
