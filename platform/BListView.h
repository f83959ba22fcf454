#pragma once

#include "platform/BMessenger.h"
#include "platform/BView.h"

#include <memory>
#include <vector>

class BListItem;

// A list of rows with at most one selected. Rows are drawn from the item texts as they are
// needed, so lists of a hundred thousand items stay fast. The list does not own its items.
// In a scroll view it keeps the vertical bar's range and steps fitting its rows.
// Choosing a row with the mouse or the arrow keys sends the selection message; a double
// click or Enter sends the invocation message. Select() from the program sends neither.
class BListView : public BView {
public:
    BListView(BRect frame, const char* name, list_view_type type = B_SINGLE_SELECTION_LIST,
              uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
              uint32 flags = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE);
    ~BListView() override;

    bool AddItem(BListItem* item);
    bool AddItem(BListItem* item, int32 index);
    bool RemoveItem(BListItem* item);
    BListItem* RemoveItem(int32 index);
    bool RemoveItems(int32 index, int32 count);
    // Bulk filling: inserts all the items at index (-1: at the end) at once, with one
    // scroll-bar update and one redraw, however many there are. Null items are skipped.
    // MakeEmpty() then AddList() replaces a list's whole contents in two such steps.
    bool AddList(const std::vector<BListItem*>& items, int32 index = -1);
    void MakeEmpty();
    int32 CountItems() const;
    bool IsEmpty() const { return CountItems() == 0; }
    BListItem* ItemAt(int32 index) const;
    BListItem* FirstItem() const { return ItemAt(0); }
    BListItem* LastItem() const { return ItemAt(CountItems() - 1); }
    int32 IndexOf(const BListItem* item) const;
    bool HasItem(const BListItem* item) const { return IndexOf(item) >= 0; }
    void InvalidateItem(int32 index);

    // The selected row, or -1. Only index 0 can name one (single selection).
    int32 CurrentSelection(int32 index = 0) const;
    void Select(int32 index, bool extend = false);
    void Deselect(int32 index);
    void DeselectAll();
    bool IsItemSelected(int32 index) const;
    void ScrollToSelection();

    // Sorts with a comparison that receives pointers to the item pointers, like qsort's.
    // The sort is stable and stays within the list even for an inconsistent comparison.
    void SortItems(int (*compare)(const void*, const void*));

    // Take ownership of the messages (may be null).
    void SetSelectionMessage(BMessage* message);
    void SetInvocationMessage(BMessage* message);
    list_view_type ListType() const { return fType; }

    // Height of one row in points.
    static float ItemHeight();

    // A table of rows: each item's text is split at tab characters into fields, the n-th field
    // drawn within the n-th column (left and right in the view's points), clipped to it and
    // set flush left or flush right. Without columns a row is one text.
    struct Column {
        float left;
        float right;
        bool alignRight;
    };
    void SetColumns(std::vector<Column> columns);

    Fl_Widget* FocusWidget() const override;
    void LayoutNative(int x, int y, int w, int h) override;
    void DrawNative(int x, int y, int w, int h) override;
    int HandleNative(int event) override;

private:
    void SelectLocked(int32 index);
    void Changed();
    void UpdateScrollBar();
    void ScrollToRow(int32 index);
    int32 RowAt(int windowY) const;
    void UserSelect(int32 index);
    void PostCopy(const BMessage* message);
    void DrawFields(const char* text, BPoint offset, int top, int baseline) const;

    std::vector<BListItem*> fItems;
    int32 fSelected = -1;
    list_view_type fType;
    std::unique_ptr<BMessage> fSelectionMessage;
    std::unique_ptr<BMessage> fInvocationMessage;
    std::vector<Column> fColumns;
};
