/*
 * Tests the list view at two levels. The first two tests call a bare list that sits in no window
 * and check its indices, selection and order. The others use a fixture that puts the list in a
 * scroll view inside a recording window, and act on it through the harness, as a user's mouse and
 * keys would, or by direct calls. They wait for idle before they read the list, the scroll bar or
 * the log, since the window works on a thread of its own.
 */
#include "tests/harness/Harness.h"
#include "tests/platform/RecordingWindow.h"

#include "platform/BListView.h"
#include "platform/BScrollBar.h"
#include "platform/BScrollView.h"
#include "platform/BStringItem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <set>

namespace {

constexpr uint32 kSelected = 30;
constexpr uint32 kInvoked = 31;

// Each argument points at a list entry, not at the item itself, as with qsort, so one more
// dereference is needed to reach the text.
int CompareTexts(const void* a, const void* b) {
    const auto* first = *static_cast<BStringItem* const*>(a);
    const auto* second = *static_cast<BStringItem* const*>(b);
    return std::strcmp(first->Text(), second->Text());
}

std::mt19937 gChaos(1);
// The modulo gives 0, 1 or 2, so the result is -1, 0 or 1 whatever the arguments are, and the same
// pair can compare differently the next time. The fixed seed repeats the same sequence in each
// run.
int Inconsistent(const void*, const void*) {
    return int(gChaos() % 3) - 1;
}

// The list owns nothing, so the tests keep their items here.
struct Items {
    // Held by unique_ptr, so an item keeps its address when the vector grows and a list's pointers
    // stay good. The order is that of creation: owned[3] is the fourth item made, wherever a list
    // has moved it.
    std::vector<std::unique_ptr<BStringItem>> owned;
    BStringItem* Make(const std::string& text) {
        owned.push_back(std::make_unique<BStringItem>(text.c_str()));
        return owned.back().get();
    }
};

TEST(ListViewModelTest, AddRemoveAndSelectKeepIndicesInStep) {
    harness::StartApplication();
    // Declared before the list and so destroyed after it: the list does not outlive the items it
    // points to.
    Items items;
    BListView list(BRect(0, 0, 100, 100), "lista");
    for (const char* t : {"a", "b", "c", "d", "e"})
        ASSERT_TRUE(list.AddItem(items.Make(t)));
    EXPECT_EQ(list.CountItems(), 5);
    EXPECT_EQ(list.CurrentSelection(), -1);
    list.Select(3);
    EXPECT_EQ(list.CurrentSelection(), 3);
    EXPECT_TRUE(list.ItemAt(3)->IsSelected());
    // The new row pushes "d" from 3 to 4. Removing "first" and "a" then brings it to 4 - 2 = 2.
    ASSERT_TRUE(list.AddItem(items.Make("first"), 0));
    EXPECT_EQ(list.CurrentSelection(), 4) << "selection follows its item";
    ASSERT_TRUE(list.RemoveItems(0, 2));
    EXPECT_EQ(list.CurrentSelection(), 2);
    EXPECT_STREQ(static_cast<BStringItem*>(list.ItemAt(2))->Text(), "d");
    // Removing the selected row clears both the list's selection and the item's own flag. The item
    // is handed back alive, so it can still be asked. "b", "c" and "e" remain.
    EXPECT_EQ(list.RemoveItem(2), items.owned[3].get());
    EXPECT_EQ(list.CurrentSelection(), -1);
    EXPECT_FALSE(items.owned[3]->IsSelected());
    // Out of range: refused, nothing changes.
    EXPECT_FALSE(list.RemoveItems(1, 5));
    // With three rows left the valid indices are 0 to 2. A range that fits only in part, such as
    // five rows from index 1, is refused whole and not cut short.
    EXPECT_FALSE(list.RemoveItems(-1, 1));
    EXPECT_EQ(list.RemoveItem(7), nullptr);
    EXPECT_EQ(list.ItemAt(-1), nullptr);
    EXPECT_EQ(list.ItemAt(3), nullptr);
    EXPECT_FALSE(list.AddItem(nullptr));
    EXPECT_FALSE(list.AddItem(items.Make("x"), 9));
    list.Select(17);
    EXPECT_EQ(list.CurrentSelection(), -1);
    EXPECT_EQ(list.CountItems(), 3);
    list.MakeEmpty();
    EXPECT_TRUE(list.IsEmpty());
}

TEST(ListViewModelTest, SortOrdersByTheComparisonAndKeepsTheSelectedItem) {
    harness::StartApplication();
    Items items;
    BListView list(BRect(0, 0, 100, 100), "lista");
    for (const char* t : {"Łopata", "grabie", "Młotek", "Zszywacz", "cęgi", "Amper", "Łopata"})
        list.AddItem(items.Make(t));
    list.Select(1); // "grabie"
    list.SortItems(CompareTexts);
    std::vector<std::string> texts;
    for (int32 i = 0; i < list.CountItems(); ++i)
        texts.emplace_back(static_cast<BStringItem*>(list.ItemAt(i))->Text());
    // Byte order: upper case before lower case, Polish letters after all ASCII ones.
    EXPECT_EQ(texts, (std::vector<std::string>{"Amper", "Młotek", "Zszywacz", "cęgi", "grabie",
                                               "Łopata", "Łopata"}));
    EXPECT_EQ(list.CurrentSelection(), 4);
    // Equal texts keep their order (stable).
    EXPECT_EQ(list.ItemAt(5), items.owned[0].get());
    // A comparison that contradicts itself still only moves the list's own items.
    for (int i = 0; i < 2000; ++i)
        list.AddItem(items.Make(std::to_string(i)));
    list.SortItems(Inconsistent);
    EXPECT_EQ(list.CountItems(), 2007);
    std::set<BListItem*> seen;
    for (int32 i = 0; i < list.CountItems(); ++i)
        seen.insert(list.ItemAt(i));
    // A set drops duplicates, so 7 + 2000 distinct pointers mean that the sort neither lost an
    // item nor entered one twice.
    EXPECT_EQ(seen.size(), 2007u);
}

class ListViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        harness::StartApplication();
        log = std::make_shared<WindowLog>();
        window = new RecordingWindow(BRect(20, 265, 160, 625), "Towary/Usługi", log, 0x40);
        list = new BListView(BRect(5, 35, 125, 300), "lista", B_SINGLE_SELECTION_LIST,
                             B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE);
        list->SetSelectionMessage(new BMessage(kSelected));
        list->SetInvocationMessage(new BMessage(kInvoked));
        // The window gets only the scroll view, which brings the list along as its target. The
        // last two arguments ask for no horizontal bar and for a vertical one.
        scroll = new BScrollView("scroll_list", list, B_FOLLOW_ALL_SIDES, 0, false, true);
        window->AddChild(scroll);
    }
    // Runs before the fixture's members are destroyed, so the windows go while the items still
    // exist.
    void TearDown() override { harness::CloseAllWindows(); }
    void Fill(int count) {
        for (int i = 0; i < count; ++i)
            list->AddItem(items.Make("Pozycja " + std::to_string(i)));
    }

    Items items;
    std::shared_ptr<WindowLog> log;
    RecordingWindow* window = nullptr;
    BListView* list = nullptr;
    BScrollView* scroll = nullptr;
};

TEST_F(ListViewTest, ClickingARowSelectsItAndTellsTheWindow) {
    Fill(10);
    window->Show();
    ASSERT_TRUE(harness::ClickListRow(list, 2));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(harness::Selection(list), 2);
    ASSERT_EQ(log->Count(kSelected), 1);
    int32 index = -1;
    ASSERT_TRUE(log->messages[0].message.FindInt32("index", &index));
    EXPECT_EQ(index, 2);
    // Clicking below the last row selects nothing new.
    ASSERT_TRUE(harness::ClickAt(window, list->ConvertToWindow(BPoint(10, 250))));
    ASSERT_TRUE(harness::WaitIdle());
    // The click at y = 250 still falls inside the list, which is 265 high, so the list itself must
    // ignore it and keep row 2.
    EXPECT_EQ(harness::Selection(list), 2);
    // The arrow keys move the selection; a double click invokes.
    ASSERT_TRUE(harness::PressKey(window, harness::key::Down));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(harness::Selection(list), 3);
    ASSERT_TRUE(harness::ClickListRow(list, 5, 2));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(log->Count(kInvoked), 1);
    EXPECT_EQ(harness::ListTexts(list).size(), 10u);
}

TEST_F(ListViewTest, ProgramSelectionScrollsIntoViewWithoutMessages) {
    Fill(100);
    window->Show();
    ASSERT_TRUE(harness::WaitIdle());
    BScrollBar* bar = scroll->ScrollBar(B_VERTICAL);
    ASSERT_NE(bar, nullptr);
    float min = -1, max = -1;
    bar->GetRange(&min, &max);
    EXPECT_EQ(min, 0);
    // Edges are inclusive, so the view shows Height() + 1 pixel rows. At the largest value the
    // last list row ends at the bottom edge.
    EXPECT_EQ(max, 100 * BListView::ItemHeight() - (list->Bounds().Height() + 1));
    list->Select(80);
    list->ScrollToSelection();
    ASSERT_TRUE(harness::WaitIdle());
    const BRect bounds = list->Bounds();
    // Row n covers n * ItemHeight() to (n + 1) * ItemHeight() - 1. Both ends of row 80 must lie
    // within the visible bounds.
    EXPECT_LE(bounds.top, 80 * BListView::ItemHeight());
    EXPECT_GE(bounds.bottom, 81 * BListView::ItemHeight() - 1);
    EXPECT_EQ(bar->Value(), bounds.top);
    EXPECT_EQ(log->Count(kSelected), 0);
    // Emptying the list brings the view back to the top.
    list->MakeEmpty();
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(list->Bounds().top, 0);
    EXPECT_EQ(harness::Selection(list), -1);
}

TEST_F(ListViewTest, AHundredThousandRowsAreReachedByScrolling) {
    Fill(100000);
    window->Show();
    ASSERT_TRUE(harness::WaitIdle());
    // The last row but one: the first Down reaches 99999 and the second has nowhere to go.
    ASSERT_TRUE(harness::ClickListRow(list, 99998));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(harness::Selection(list), 99998);
    ASSERT_TRUE(harness::PressKey(window, harness::key::Down));
    ASSERT_TRUE(harness::PressKey(window, harness::key::Down));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(harness::Selection(list), 99999) << "stays on the last row";
    ASSERT_TRUE(harness::Wheel(list, -5));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_LT(list->Bounds().bottom, 100000 * BListView::ItemHeight() - 1);
}

TEST_F(ListViewTest, ListGrowsWithTheWindow) {
    Fill(30);
    window->Show();
    ASSERT_TRUE(harness::ResizeByUser(window, 301, 501));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(scroll->Frame(), BRect(3, 33, 301, 442));
    // The window grows from 141 by 361 pixels to 301 by 501, so by 160 and 140. The frame is
    // relative to the scroll view: 3 + 282 = 285 is the old right edge 125 + 160, and 33 + 407 =
    // 440 is 300 + 140.
    EXPECT_EQ(list->Frame(), BRect(2, 2, 282, 407));
    float min, max;
    scroll->ScrollBar(B_VERTICAL)->GetRange(&min, &max);
    EXPECT_EQ(max, 30 * BListView::ItemHeight() - 406);
}

} // namespace
