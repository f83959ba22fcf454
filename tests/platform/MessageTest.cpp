/*
 * Checks the message as a typed store of named fields, and the arithmetic of the rectangle. A name
 * can hold several values of one type, found by index, and a failed add or find is reported by a
 * false result. Rectangles count their edges as part of the area.
 */
#include "platform/BMessage.h"
#include "platform/BRect.h"

#include <gtest/gtest.h>

#include <string>

TEST(BMessageTest, FieldsKeepTheirValuesAndTypes) {
    BMessage message(24);
    EXPECT_TRUE(message.AddInt32("nr", 7));
    EXPECT_TRUE(message.AddInt32("nr", 8));
    EXPECT_TRUE(message.AddString("tekst", "Łódź"));
    EXPECT_TRUE(message.AddBool("ok", true));
    EXPECT_FALSE(message.AddString("nr", "inny typ")) << "one type per name";

    int32 value = 0;
    EXPECT_TRUE(message.FindInt32("nr", &value));
    EXPECT_EQ(value, 7);
    // Indices start at 0 and the plain form reads the first value. With 7 and 8 stored, index 1 is
    // the last; 2 and -1 are refused.
    EXPECT_TRUE(message.FindInt32("nr", 1, &value));
    EXPECT_EQ(value, 8);
    EXPECT_FALSE(message.FindInt32("nr", 2, &value));
    EXPECT_FALSE(message.FindInt32("nr", -1, &value));
    EXPECT_FALSE(message.FindInt32("brak", &value));
    EXPECT_FALSE(message.FindInt32("tekst", &value)) << "wrong type is not found";
    EXPECT_FALSE(message.FindInt32("nr", nullptr));
    std::string text;
    EXPECT_TRUE(message.FindString("tekst", &text));
    EXPECT_EQ(text, "Łódź");
    EXPECT_EQ(message.CountValues("nr"), 2);
    EXPECT_EQ(message.CountValues("brak"), 0);
}

TEST(BMessageTest, CopiesAreIndependent) {
    BMessage original(25);
    original.AddInt32("nr", 3);
    BMessage copy(original);
    copy.ReplaceInt32("nr", 4);
    copy.what = 26;
    int32 a = 0, b = 0;
    ASSERT_TRUE(original.FindInt32("nr", &a));
    ASSERT_TRUE(copy.FindInt32("nr", &b));
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 4);
    EXPECT_EQ(original.what, 25u);
    BMessage assigned;
    assigned = copy;
    EXPECT_EQ(assigned.what, 26u);
    EXPECT_TRUE(assigned.HasField("nr"));
}

TEST(BMessageTest, NullNamesAndValuesAreRefused) {
    BMessage message(1);
    EXPECT_FALSE(message.AddInt32(nullptr, 1));
    EXPECT_FALSE(message.AddString("s", nullptr));
    EXPECT_FALSE(message.HasField(nullptr));
    EXPECT_TRUE(message.IsEmpty());
}

TEST(BRectTest, EdgesAreInclusiveAndOffsetsKeepTheSize) {
    BRect frame(180, 60, 880, 500);
    // Width is right minus left, 880 - 180, although inclusive edges make it cover 701 pixels.
    EXPECT_FLOAT_EQ(frame.Width(), 700);
    EXPECT_FLOAT_EQ(frame.Height(), 440);
    frame.OffsetTo(0, 0);
    EXPECT_EQ(frame, BRect(0, 0, 700, 440));
    frame.top = 21;
    frame.right -= 14;
    frame.bottom -= 14;
    EXPECT_EQ(frame, BRect(0, 21, 686, 426));
    EXPECT_TRUE(frame.Contains(BPoint(686, 426)));
    EXPECT_FALSE(frame.Contains(BPoint(687, 426)));
    // An empty default rectangle is invalid, while equal edges still hold one point.
    EXPECT_FALSE(BRect().IsValid());
    EXPECT_TRUE(BRect(0, 0, 0, 0).IsValid());
    EXPECT_EQ(BRect(0, 0, 10, 10) & BRect(5, 5, 20, 20), BRect(5, 5, 10, 10));
    EXPECT_EQ(BRect(0, 0, 10, 10) | BRect(5, 5, 20, 20), BRect(0, 0, 20, 20));
    // Column 10 ends the first and column 11 begins the second, so they touch without sharing a
    // point.
    EXPECT_FALSE(BRect(0, 0, 10, 10).Intersects(BRect(11, 0, 20, 10)));
}
