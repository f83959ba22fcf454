/*
 * Holds the command numbering to fixed values. One test puts the named codes through a set and
 * range checks, the other puts chosen numbers through the functions that turn a table row into a
 * remove-line code and back. Both guard one rule: a named command is never taken for a remove-line
 * code, so the number alone tells the two apart.
 */
#include "core/CommandCodes.h"

#include <gtest/gtest.h>
#include <set>

namespace {

// Every code of the numbering, to show that no two commands share a code and that all of them
// lie in the ranges the program uses (1 to 3 and 10 to 68).
constexpr uint32 AllCodes[] = {
    MSG_ADD_EMPTY_LINE,
    MSG_RECALCULATE,
    MSG_FORM_CHANGED,
    MSG_QUIT,
    MSG_NEW_INVOICE,
    MSG_CLOSE_WINDOW,
    MSG_PRINT_ORIGINAL,
    MSG_PRINT_COPY,
    MSG_PRINT_DUPLICATE,
    MSG_SAVE_AS_PATTERN,
    MSG_SHOW_GOODS,
    MSG_ADD_ENTRY,
    MSG_REMOVE_ENTRY,
    MSG_EDIT_ENTRY,
    MSG_TO_INVOICE,
    MSG_SEARCH,
    MSG_OK,
    MSG_ADD_GOODS,
    MSG_SET_BUYER,
    MSG_SHOW_CONTRACTORS,
    MSG_ABOUT,
    MSG_VAT_0,
    MSG_VAT_3,
    MSG_VAT_7,
    MSG_VAT_22,
    MSG_VAT_ZW,
    MSG_VAT_ND,
    MSG_UNIT_SZT,
    MSG_UNIT_EGZ,
    MSG_UNIT_L,
    MSG_UNIT_KG,
    MSG_UNIT_G,
    MSG_UNIT_M,
    MSG_GROSS,
    MSG_NET,
    MSG_POSTAL_CODE_1,
    MSG_POSTAL_CODE_2,
    MSG_SHOW_CONFIG,
    MSG_CFG_NUMBER,
    MSG_CFG_NUMBER_EDITED,
    MSG_PAY_CASH,
    MSG_PAY_CARD,
    MSG_PAY_TRANSFER,
    MSG_SHOW_ARCHIVE,
    MSG_SAVE,
    MSG_UNLOCK,
    MSG_CFG_NAME,
    MSG_CFG_ADDRESS,
    MSG_CFG_TOWN,
    MSG_CFG_ID_NUMBER,
    MSG_CFG_BANK,
    MSG_CFG_ACCOUNT,
    MSG_CFG_NAME_EDITED,
    MSG_CFG_ADDRESS_EDITED,
    MSG_CFG_TOWN_EDITED,
    MSG_CFG_ID_NUMBER_EDITED,
    MSG_CFG_BANK_EDITED,
    MSG_CFG_ACCOUNT_EDITED,
    MSG_CFG_POSTAL_CODE_EDITED,
    MSG_CFG_PLACE,
    MSG_CFG_PLACE_EDITED,
    MSG_CFG_SWITCHES,
};

TEST(CommandCodes, EveryCodeIsUniqueAndInUsedRange) {
    const std::set<uint32> distinct(std::begin(AllCodes), std::end(AllCodes));
    EXPECT_EQ(distinct.size(), std::size(AllCodes));
    // The ranges hold 3 and 68 - 10 + 1 = 59 values, so 62 distinct codes that also pass the range
    // check below leave no value free. A command added at 69 needs new bounds here as well as its
    // entry in the list.
    EXPECT_EQ(distinct.size(), 3u + 59u) << "1 to 3 and 10 to 68, each used once";
    for (const uint32 code : AllCodes) {
        EXPECT_TRUE((code >= 1 && code <= 3) || (code >= 10 && code <= 68)) << code;
        EXPECT_FALSE(IsRemoveLineCode(code)) << code;
    }
    // The codes posted between windows and the first and last of the numbering.
    EXPECT_EQ(MSG_ADD_GOODS, 24u);
    EXPECT_EQ(MSG_SET_BUYER, 25u);
    EXPECT_EQ(MSG_SAVE, 51u);
    EXPECT_EQ(MSG_ADD_EMPTY_LINE, 1u);
    EXPECT_EQ(MSG_CFG_SWITCHES, 68u);
}

TEST(CommandCodes, RemoveLineRangeIs1000To1999) {
    const struct {
        uint32 code;
        bool removes;
        int32 row;
    } cases[] = {
        {0, false, 0},    {1, false, 0},           {999, false, 0},
        {1000, true, 0},  {1001, true, 1},         {1999, true, 999},
        {2000, false, 0}, {0xFFFFFFFFu, false, 0}, {0x800003E8u, false, 0},
    };
    // The row is the code less 1000, so 1999 gives row 999, and the way back must give 1999 again.
    // 0x800003E8 is 1000 with the top bit set, which a check of the low bits alone would accept.
    for (const auto& c : cases) {
        EXPECT_EQ(IsRemoveLineCode(c.code), c.removes) << c.code;
        if (c.removes) {
            EXPECT_EQ(RemoveLineIndex(c.code), c.row) << c.code;
            EXPECT_EQ(RemoveLineCode(c.row), c.code);
        }
    }
}

} // namespace
