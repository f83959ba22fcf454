/*
 * Checks the byte string the program keeps its texts in: ownership, growth, trimming, number
 * reading, search and the replacements for OEM text and file names. Nearly every result goes
 * through Text, which also checks the string's own rule that data is never null and length is the
 * distance to the first NUL. Lengths count bytes, so a Polish letter counts as two. The later
 * tests turn on where the bytes lie, inside the string or outside it, since copying, moving and
 * appending must give the same text in both cases.
 */
#include "core/KLString.h"

#include <climits>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <strings.h>

namespace {

// Reading by length and comparing with strlen catches a member function that changes the bytes but
// forgets the length, or the other way round.
std::string Text(const KLString& s) {
    EXPECT_NE(s.data, nullptr);
    EXPECT_EQ(size_t(s.length), std::strlen(s.data)) << "length must match the first NUL";
    return std::string(s.data, size_t(s.length));
}

TEST(KLString, ConstructionCopiesAndOwnsBytes) {
    const KLString empty;
    EXPECT_EQ(Text(empty), "");
    EXPECT_EQ(Text(KLString(nullptr)), "");
    EXPECT_EQ(Text(KLString("Łódź")), "Łódź");
    // Ł, ó and ź take two bytes each and d one, which makes 7.
    EXPECT_EQ(KLString("Łódź").length, 7);

    KLString original("Papier");
    KLString copy(original);
    KLString assigned;
    assigned = original;
    // Writing straight into data shows that the three strings share no bytes: a shared buffer
    // would let the X or the Y appear in the original.
    copy.data[0] = 'X';
    assigned.data[1] = 'Y';
    EXPECT_EQ(Text(original), "Papier");
    EXPECT_EQ(Text(copy), "Xapier");
    EXPECT_EQ(Text(assigned), "PYpier");

    // The reference names the same object. An assignment that let go of its old bytes before
    // copying would lose the text here.
    KLString& self = original;
    original = self;
    EXPECT_EQ(Text(original), "Papier");
}

TEST(KLString, AddAppendsBytes) {
    const struct {
        const char* start;
        const char* added;
        const char* result;
    } cases[] = {
        {"", "", ""},     {"abc", "", "abc"}, {"", "abc", "abc"}, {"Nowy ", "towar", "Nowy towar"},
        {"z", "ł", "zł"},
    };
    for (const auto& c : cases) {
        KLString s(c.start);
        s.Add(c.added);
        EXPECT_EQ(Text(s), c.result) << c.start << "+" << c.added;
    }
    KLString s("a");
    // A null pointer adds nothing, the same as an empty text.
    s.Add(nullptr);
    EXPECT_EQ(Text(s), "a");
}

// Line ends are not blanks here: "\nabc\r" stays whole, and " \n " loses its outer blanks but
// stops at the newline.
TEST(KLString, TrimRemovesOnlyBlanksAndTabs) {
    const struct {
        const char* text;
        const char* trimmed;
    } cases[] = {
        {" \tabc \t", "abc"},
        {" abc", "abc"},
        {"abc\t", "abc"},
        {"   ", ""},
        {"\t", ""},
        {"", ""},
        {"a b", "a b"},
        {"\nabc\r", "\nabc\r"},
        {" \n ", "\n"},
        {"\xC2\xA0kg\xC2\xA0", "\xC2\xA0kg\xC2\xA0"}, // non-breaking spaces stay
        {"  Kraków  ", "Kraków"},
    };
    for (const auto& c : cases) {
        KLString s(c.text);
        s.Trim();
        EXPECT_EQ(Text(s), c.trimmed) << "'" << c.text << "'";
    }
}

TEST(KLString, EqualityIsByteForByte) {
    EXPECT_TRUE(KLString("abc") == KLString("abc"));
    EXPECT_TRUE(KLString("") == KLString());
    EXPECT_FALSE(KLString("Abc") == KLString("abc"));
    EXPECT_FALSE(KLString("abc") == KLString("abc "));
    EXPECT_FALSE(KLString("ab") == KLString("abc"));
    EXPECT_FALSE(KLString("ł") == KLString("l"));
}

// Reading skips leading blanks, takes one sign and ends at the first byte that is no decimal
// digit, so "0x1F" gives 0 and "08" gives 8, not an octal error. Values out of range stop at the
// nearest limit: 2147483648 is one too many and gives INT_MAX. The 26-digit texts do not fit in 64
// bits either, so a wider type alone would not be enough.
TEST(KLString, ToIntReadsDecimalAndSaturates) {
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"7", 7},
        {"", 0},
        {"12abc", 12},
        {"abc", 0},
        {" -7", -7},
        {"+14", 14},
        {"\t30 dni", 30},
        {"0x1F", 0},
        {"08", 8},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-2147483649", INT_MIN},
        {"99999999999999999999999999", INT_MAX},
        {"-99999999999999999999999999", INT_MIN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KLString(c.text).ToInt(), c.value) << "'" << c.text << "'";
}

// Both texts are compared as if each byte above 0x7F were an underscore. "łódź" becomes "____d__",
// so "ąę", four such bytes, is found at its start. A real underscore counts the same, while "ab"
// does not match "a_" because b is ASCII. "war" is found in "Nowy towar" at offset 7, which is 10
// - 3, the last place it can start.
TEST(KLString, ContainsStringIgnoresAsciiCaseAndTreatsNonAsciiAlike) {
    const struct {
        const char* text;
        const char* what;
        bool found;
    } cases[] = {
        {"Nowy towar", "TOW", true},
        {"Nowy towar", "", true},
        {"Nowy towar", "towary", false},
        {"Nowy towar", "war", true}, // the last start position counts
        {"Nowy towar", "nowy TOWAR", true},
        {"", "", true},
        {"", "a", false},
        {"Kowalski", "KOWAL", true},
        {"łódź", "__", true},
        {"łódź", "ó", true},
        {"łódź", "ąę", true}, // any two-byte letters match, bytes are never decoded
        {"ł", "_", true},     // one underscore matches one byte of a letter
        {"ł", "l", false},    // Polish letters are not folded to their base letters
        {"Łukasz", "łUKASZ", true},
        {"Łukasz", "Lukasz", false},
        {"a_b", "A_B", true},
        {"ab", "a_", false},
    };
    for (const auto& c : cases) {
        KLString text(c.text);
        EXPECT_EQ(text.ContainsString(KLString(c.what)), c.found)
            << "'" << c.text << "' / '" << c.what << "'";
        EXPECT_EQ(Text(text), c.text) << "the search leaves the text as it was";
    }
}

TEST(KLString, OemReplacesEveryHighByte) {
    const KLString zl("zł");
    // GetOEM gives a changed copy and leaves its source alone; MakeOEM below changes the string
    // itself.
    const KLString oem = zl.GetOEM();
    EXPECT_EQ(Text(oem), "z__");
    EXPECT_EQ(Text(zl), "zł");

    // 0x7F is the last byte kept and 0x80 the first replaced. The literal is in two parts because
    // a hex escape takes in every hex digit after it, so the A would otherwise become part of
    // \xFF.
    KLString all("\x7F\x80\xFF"
                 "A_");
    all.MakeOEM();
    EXPECT_EQ(Text(all), "\x7F__A_");
}

TEST(KLString, MakeFileNameReplacesNineCharacters) {
    const struct {
        const char* text;
        const char* name;
    } cases[] = {
        {"00012/2003", "00012_2003"},
        {"a b/c:d", "a_b_c_d"},
        {" &*/:;?\\|", "_________"},
        {"żółć", "żółć"},
        {"FV-1.2,(3)<4>\"5\"'6'", "FV-1.2,(3)<4>\"5\"'6'"},
        {"", ""},
    };
    for (const auto& c : cases) {
        KLString s(c.text);
        s.MakeFileName();
        EXPECT_EQ(Text(s), c.name) << "'" << c.text << "'";
    }
}

} // namespace

namespace {

// Texts on both sides of the length up to which a string keeps its bytes inside itself.
const char* const kLengths[] = {"",
                                "a",
                                "szt.",
                                "1234567890123456789",
                                "12345678901234567890",
                                "123456789012345678901",
                                "Papier ksero A4 80 g/m², ryza",
                                "Łódź, ul. Piotrkowska 1"};

TEST(KLString, CopiesAndMovesKeepEveryLengthApart) {
    for (const char* text : kLengths) {
        SCOPED_TRACE(text);
        KLString original(text);
        KLString copy(original);
        KLString moved(static_cast<KLString&&>(copy));
        EXPECT_EQ(Text(moved), text);
        EXPECT_EQ(Text(copy), "") << "a moved-from string is empty and usable";
        copy.Add("x");
        EXPECT_EQ(Text(copy), "x");

        // The target begins with a long text of its own, so the move has something to replace.
        KLString target("stara treść, dłuższa niż dwadzieścia bajtów");
        target = static_cast<KLString&&>(moved);
        EXPECT_EQ(Text(target), text);
        EXPECT_EQ(Text(moved), "");
        // A move onto itself must keep the text, although a move otherwise empties its source.
        KLString& self = target;
        target = static_cast<KLString&&>(self);
        EXPECT_EQ(Text(target), text);

        // Each string still owns its bytes alone.
        if (target.length > 0) {
            target.data[0] = '#';
            EXPECT_EQ(Text(original), text);
        }
        // This holds for the empty text too: two empty strings do not point at one common buffer.
        EXPECT_NE(original.data, target.data);
    }
}

// The count is in bytes and is only an upper limit. "Przedsiębiorstwo Handlowe" has 26 bytes
// because of the ę, so 25 drops the last e. A NUL within the count ends the text earlier, and a
// negative count or a null pointer gives an empty string.
TEST(KLString, CountedConstructionStopsAtCountOrNul) {
    const struct {
        const char* bytes;
        int count;
        const char* text;
    } cases[] = {
        {"abcdef", 3, "abc"}, {"abcdef", 0, ""},
        {"abcdef", -2, ""},   {"ab\0cd", 5, "ab"},
        {nullptr, 4, ""},     {"Przedsiębiorstwo Handlowe", 25, "Przedsiębiorstwo Handlow"},
    };
    for (const auto& c : cases) {
        const KLString s(c.bytes, c.count);
        EXPECT_EQ(Text(s), c.text) << c.count;
    }
}

// Appending across the length at which the bytes move out of the string itself, and
// appending a string to itself.
TEST(KLString, AddAcrossTheInlineLengthAndOfItself) {
    KLString grown;
    std::string expected;
    // Growing by one byte at a time passes the inline length wherever it lies, and the check at
    // each step shows the exact length that fails.
    for (int i = 0; i < 30; ++i) {
        const char piece[2] = {char('a' + i % 26), '\0'};
        grown.Add(piece);
        expected += piece;
        ASSERT_EQ(Text(grown), expected);
    }
    for (const char* text : kLengths) {
        KLString twice(text);
        // The added bytes lie in the string's own buffer, which growing may move, so they must
        // still be readable when they are copied.
        twice.Add(twice.data);
        EXPECT_EQ(Text(twice), std::string(text) + text);
        const std::string original(text);
        KLString tail(text);
        if (tail.length > 1) {
            // Here the source ends at the very NUL that the first added byte replaces: "szt."
            // becomes "szt.zt.". A copy that looked for the NUL as it went would miss it.
            tail.Add(tail.data + 1);
            EXPECT_EQ(Text(tail), original + original.substr(1));
        }
    }
    // A long text trimmed short and then extended.
    KLString trimmed("   dwadzieścia dwa znaki   ");
    // Trimming cuts 28 bytes to 22, and Add must go on from the new end, not from the old one.
    trimmed.Trim();
    trimmed.Add(" i jeszcze więcej tekstu");
    EXPECT_EQ(Text(trimmed), "dwadzieścia dwa znaki i jeszcze więcej tekstu");
}

// Joining gives the text that adding the pieces one by one gives, for pieces of every length
// about the inline room, empty and null pieces, and joins that end on either side of it;
// the result is its own copy.
TEST(KLString, JoinedIsWhatAddingThePiecesGives) {
    for (const char* first : kLengths)
        for (const char* second : kLengths) {
            KLString added(first);
            added.Add(" (");
            added.Add(second);
            added.Add(")");
            // The null and the empty piece stand between the others to show that they are skipped
            // and do not end the joining.
            const KLString joined = KLString::Joined({first, " (", nullptr, second, "", ")"});
            EXPECT_EQ(Text(joined), Text(added)) << '"' << first << "\" + \"" << second << '"';
            EXPECT_EQ(int(std::strlen(joined.data)), joined.length);
            EXPECT_NE(static_cast<const void*>(joined.data), static_cast<const void*>(first));
        }
    EXPECT_EQ(Text(KLString::Joined({})), "");
    EXPECT_EQ(Text(KLString::Joined({nullptr, ""})), "");
    const KLString polish = KLString::Joined({"Łódź", ", ", "ul. Źródlana 5"});
    EXPECT_EQ(Text(polish), "Łódź, ul. Źródlana 5");
    KLString moved(KLString::Joined({"dwadzieścia dwa znaki", " i więcej"}));
    moved.Add("!");
    EXPECT_EQ(Text(moved), "dwadzieścia dwa znaki i więcej!");
}

// The search compares without making copies; it must agree with the comparison of the two
// GetOEM copies it replaces, byte for byte.
TEST(KLString, ContainsStringAgreesWithTheComparisonOfOemCopies) {
    const char* texts[] = {"Nowy towar", "łódź", "ŁÓDŹ", "Zażółć gęślą jaźń", "a_b", "", "ABC"};
    const char* patterns[] = {"", "tow", "TOWARY", "__", "_", "ó", "ż", "Ó", "a_", "b", "ABCD"};
    for (const char* text : texts)
        for (const char* pattern : patterns) {
            const KLString a = KLString(text).GetOEM();
            const KLString b = KLString(pattern).GetOEM();
            bool found = false;
            // The plain search, kept as the reference. A pattern longer than the text never enters
            // the loop, as "ABCD" in "ABC". An empty pattern is found at once, even in an empty
            // text, since comparing 0 bytes gives equality. After GetOEM only ASCII is left for
            // strncasecmp to fold.
            for (int i = 0; i + b.length <= a.length && !found; ++i)
                found = strncasecmp(a.data + i, b.data, size_t(b.length)) == 0;
            KLString haystack(text);
            EXPECT_EQ(haystack.ContainsString(KLString(pattern)), found)
                << text << " / " << pattern;
        }
}

} // namespace
