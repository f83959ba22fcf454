/*
 * Keeps a vector of item pointers and the index of the one selected row, and draws, scrolls and
 * selects by that index on an FLTK widget. The editing methods take the toolkit lock and some call
 * one another while holding it, so it must be reentrant; the private helpers and native callbacks
 * take none. Inserting or removing rows adjusts fSelected and ends in Changed(), which refits the
 * scroll range and redraws. The selection is recorded both in fSelected and in the item's own
 * flag, and the two must change together. Mouse and key events reach UserSelect, which also posts
 * a message to the window.
 */
#include "platform/BListView.h"

#include "platform/BListItem.h"
#include "platform/BScrollBar.h"
#include "platform/BWindow.h"
#include "platform/TextPieces.h"
#include "platform/Toolkit.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cmath>
#include <cstring>

using platform::ToolkitLock;

namespace {

// Rows share one height, so a row's position is a multiplication and no item has to be measured.
// Hit testing, scrolling and drawing all rely on this.
constexpr int kRowHeight = platform::kDefaultFontSize + 5;
constexpr int kTextInset = 4;

// Bottom-up merge sort: only ever reads inside the list, whatever the comparison answers.
void MergeSort(std::vector<BListItem*>& items, int (*compare)(const void*, const void*)) {
    const size_t n = items.size();
    std::vector<BListItem*> buffer(n);
    // Runs of width items are sorted when a pass begins, and neighbours are merged into runs twice
    // as long. Five items take three passes, with widths 1, 2 and 4.
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t left = 0; left < n; left += 2 * width) {
            // The clamps allow a short last pair: with n = 5 and width = 2, left = 4 gives mid =
            // right = 5, so the lone item is only copied.
            const size_t mid = std::min(left + width, n);
            const size_t right = std::min(left + 2 * width, n);
            size_t i = left, j = mid, k = left;
            while (i < mid && j < right) {
                // Take from the right run only when strictly smaller: stable.
                if (compare(&items[j], &items[i]) < 0)
                    buffer[k++] = items[j++];
                else
                    buffer[k++] = items[i++];
            }
            while (i < mid)
                buffer[k++] = items[i++];
            while (j < right)
                buffer[k++] = items[j++];
        }
        // The pass has filled the whole buffer, so the swap makes it the next pass's input, and
        // items holds the result after the last one.
        items.swap(buffer);
    }
}

} // namespace

float BListView::ItemHeight() {
    return float(kRowHeight);
}

BListView::BListView(BRect frame, const char* name, list_view_type type, uint32 resizingMode,
                     uint32 flags)
    : BView(frame, name, resizingMode, flags), fType(type) {}

BListView::~BListView() = default;

bool BListView::AddItem(BListItem* item) {
    ToolkitLock lock;
    return AddItem(item, int32(fItems.size()));
}

bool BListView::AddItem(BListItem* item, int32 index) {
    ToolkitLock lock;
    // An index equal to the item count is allowed and appends.
    if (item == nullptr || index < 0 || size_t(index) > fItems.size())
        return false;
    fItems.insert(fItems.begin() + index, item);
    // Drawing highlights by the item's own flag, so an item arriving with it set would show as a
    // second selected row.
    item->Deselect();
    // With row 3 selected, an insert at 3 moves the selection to 4, while an insert at 4 leaves it
    // alone.
    if (fSelected >= index)
        ++fSelected;
    Changed();
    return true;
}

bool BListView::AddList(const std::vector<BListItem*>& items, int32 index) {
    ToolkitLock lock;
    if (index == -1)
        index = int32(fItems.size());
    if (index < 0 || size_t(index) > fItems.size())
        return false;
    const size_t before = fItems.size();
    fItems.reserve(before + items.size());
    fItems.insert(fItems.begin() + index, items.begin(), items.end());
    // Null items are dropped; the ones added start unselected.
    auto first = fItems.begin() + index;
    // For the inserted pointers A, null, B this leaves A, B and one leftover slot; added becomes 2
    // and the erase drops the slot.
    auto last = std::remove(first, first + std::ptrdiff_t(items.size()), nullptr);
    const auto added = int32(last - first);
    fItems.erase(last, first + std::ptrdiff_t(items.size()));
    for (auto it = first; it != first + added; ++it)
        (*it)->Deselect();
    // Only the items kept are counted, or each null would push the selection one row past its
    // item.
    if (fSelected >= index)
        fSelected += added;
    Changed();
    return true;
}

bool BListView::RemoveItem(BListItem* item) {
    ToolkitLock lock;
    const int32 index = IndexOf(item);
    return index >= 0 && RemoveItem(index) != nullptr;
}

BListItem* BListView::RemoveItem(int32 index) {
    ToolkitLock lock;
    if (index < 0 || size_t(index) >= fItems.size())
        return nullptr;
    // The pointer is read before its slot is erased. The item is handed back to the caller, not
    // freed.
    BListItem* item = fItems[size_t(index)];
    RemoveItems(index, 1);
    return item;
}

bool BListView::RemoveItems(int32 index, int32 count) {
    ToolkitLock lock;
    // The count is compared with the rows left after index, so a huge count cannot overflow a sum.
    // A count of 0 passes and removes nothing.
    if (index < 0 || count < 0 || size_t(index) > fItems.size() ||
        size_t(count) > fItems.size() - size_t(index))
        return false;
    // Removing 2 rows at index 1 turns a selection of 5 into 3, and a selection of 2 into none.
    if (fSelected >= index && fSelected < index + count) {
        // The item lives on outside the list, so its flag is cleared while the index still finds
        // it.
        fItems[size_t(fSelected)]->Deselect();
        fSelected = -1;
    } else if (fSelected >= index + count) {
        fSelected -= count;
    }
    fItems.erase(fItems.begin() + index, fItems.begin() + index + count);
    Changed();
    return true;
}

void BListView::MakeEmpty() {
    ToolkitLock lock;
    if (fSelected >= 0)
        fItems[size_t(fSelected)]->Deselect();
    fSelected = -1;
    fItems.clear();
    fItems.shrink_to_fit(); // a list emptied for good gives its memory back
    Changed();
}

int32 BListView::CountItems() const {
    ToolkitLock lock;
    return int32(fItems.size());
}

BListItem* BListView::ItemAt(int32 index) const {
    ToolkitLock lock;
    if (index < 0 || size_t(index) >= fItems.size())
        return nullptr;
    return fItems[size_t(index)];
}

int32 BListView::IndexOf(const BListItem* item) const {
    ToolkitLock lock;
    auto at = std::find(fItems.begin(), fItems.end(), item);
    return at == fItems.end() ? -1 : int32(at - fItems.begin());
}

void BListView::InvalidateItem(int32) {
    ToolkitLock lock;
    // The index is ignored and the whole widget is redrawn.
    NativeWidget()->redraw();
}

int32 BListView::CurrentSelection(int32 index) const {
    ToolkitLock lock;
    return index == 0 ? fSelected : -1;
}

void BListView::Select(int32 index, bool) {
    ToolkitLock lock;
    SelectLocked(index);
}

// The caller holds the toolkit lock. An index out of range or already selected changes nothing, so
// passing -1 does not clear the selection; DeselectAll() does that.
void BListView::SelectLocked(int32 index) {
    if (index < 0 || size_t(index) >= fItems.size() || index == fSelected)
        return;
    if (fSelected >= 0)
        fItems[size_t(fSelected)]->Deselect();
    fSelected = index;
    fItems[size_t(index)]->Select();
    NativeWidget()->redraw();
}

void BListView::Deselect(int32 index) {
    ToolkitLock lock;
    // The test for index >= 0 matters when nothing is selected, because -1 would then equal
    // fSelected.
    if (index == fSelected && index >= 0)
        DeselectAll();
}

void BListView::DeselectAll() {
    ToolkitLock lock;
    if (fSelected < 0)
        return;
    fItems[size_t(fSelected)]->Deselect();
    fSelected = -1;
    NativeWidget()->redraw();
}

bool BListView::IsItemSelected(int32 index) const {
    ToolkitLock lock;
    return index >= 0 && index == fSelected;
}

void BListView::ScrollToSelection() {
    ToolkitLock lock;
    if (fSelected >= 0)
        ScrollToRow(fSelected);
}

// Scrolls just far enough to show the whole row. If rows were 20 points high, row 10 would cover
// 200 to 219; with bounds of 0 to 99 the view moves to 219 - 99 = 120 and shows 120 to 219.
void BListView::ScrollToRow(int32 index) {
    const BRect bounds = Bounds();
    const float top = float(index) * float(kRowHeight);
    const float bottom = top + float(kRowHeight) - 1;
    if (top < bounds.top)
        ScrollTo(bounds.left, top);
    else if (bottom > bounds.bottom)
        ScrollTo(bounds.left, bottom - bounds.Height());
}

void BListView::SortItems(int (*compare)(const void*, const void*)) {
    if (compare == nullptr)
        return;
    ToolkitLock lock;
    MergeSort(fItems, compare);
    // Sorting moves the pointers, so the old index may name another item. The selected one is
    // found again by its flag.
    fSelected = -1;
    for (size_t i = 0; i < fItems.size(); ++i)
        if (fItems[i]->IsSelected())
            fSelected = int32(i);
    NativeWidget()->redraw();
}

void BListView::SetSelectionMessage(BMessage* message) {
    ToolkitLock lock;
    // The previous message is freed here. Null turns the notification off, since PostCopy ignores
    // it.
    fSelectionMessage.reset(message);
}

void BListView::SetInvocationMessage(BMessage* message) {
    ToolkitLock lock;
    fInvocationMessage.reset(message);
}

Fl_Widget* BListView::FocusWidget() const {
    return NativeWidget();
}

void BListView::Changed() {
    UpdateScrollBar();
    NativeWidget()->redraw();
}

void BListView::UpdateScrollBar() {
    BScrollBar* bar = ScrollBar(B_VERTICAL);
    // Height() is the distance between the first and last point, so 1 is added to count both.
    const float visible = Frame().Height() + 1;
    const float content = float(fItems.size()) * float(kRowHeight);
    // With 20-point rows, 30 items in 200 visible points give a largest scroll position of 600 -
    // 200 = 400. A list that fits gets 0.
    const float max = std::max(0.0f, content - visible);
    if (bar != nullptr) {
        // A page step is one row less than the visible height, which keeps a row of context, but
        // it is at least one row.
        bar->SetSteps(float(kRowHeight), std::max(float(kRowHeight), visible - kRowHeight));
        bar->SetRange(0, max);
    } else if (Bounds().top > max) {
        // Without a bar the view itself is pulled back when fewer rows leave it scrolled past the
        // new end.
        ScrollTo(Bounds().left, max);
    }
}

void BListView::LayoutNative(int, int, int, int) {
    UpdateScrollBar();
}

int32 BListView::RowAt(int windowY) const {
    // The drawing offset is where row 0 begins in the window, so subtracting it gives a position
    // within the list. Space above the first row or below the last yields -1.
    const float y = float(windowY) - DrawingOffset().y;
    if (y < 0)
        return -1;
    const int32 row = int32(std::floor(y / float(kRowHeight)));
    return size_t(row) < fItems.size() ? row : -1;
}

void BListView::DrawNative(int x, int y, int w, int h) {
    const BPoint offset = DrawingOffset();
    // Starts at the row that crosses the top edge: with 20-point rows, y = 0 and an offset of -50
    // give 50 / 20, rounded down to 2. Together with the break below, the cost depends on the
    // visible rows and not on the list's length.
    const int first = std::max(0, int(std::floor((float(y) - offset.y) / kRowHeight)));
    fl_font(platform::DefaultFont(), platform::kDefaultFontSize);
    const bool active = NativeWidget()->active_r();
    for (size_t i = size_t(first); i < fItems.size(); ++i) {
        const int top = int(std::floor(offset.y)) + int(i) * kRowHeight;
        if (top >= y + h)
            break;
        BListItem* item = fItems[i];
        if (item->IsSelected()) {
            fl_color(190, 190, 190);
            fl_rectf(x, top, w, kRowHeight);
        }
        fl_color(active && item->IsEnabled() ? FL_BLACK : FL_INACTIVE_COLOR);
        // The outline indent applies only to rows without columns; DrawFields does not receive it.
        const int indent = int(item->OutlineLevel()) * 12;
        const int baseline = top + kRowHeight - fl_descent() - 1;
        if (fColumns.empty()) {
            const char* text = item->DisplayText();
            platform::DrawTextInPieces(text, text ? std::strlen(text) : 0,
                                       int(std::floor(offset.x)) + kTextInset + indent, baseline, x,
                                       x + w);
        } else {
            DrawFields(item->DisplayText(), offset, top, baseline);
        }
    }
    if (Fl::focus() == NativeWidget()) {
        fl_color(FL_BLACK);
        fl_line_style(FL_DOT);
        fl_rect(x, y, w, h);
        // Restores solid lines, or later drawing would stay dotted.
        fl_line_style(0);
    }
}

void BListView::SetColumns(std::vector<Column> columns) {
    ToolkitLock lock;
    fColumns = std::move(columns);
    NativeWidget()->redraw();
}

void BListView::DrawFields(const char* text, BPoint offset, int top, int baseline) const {
    const char* field = text ? text : "";
    for (const Column& column : fColumns) {
        // Walks fields and columns in step. In "a", tab, tab, "c" the second field is empty, so
        // nothing is drawn in column two and "c" still lands in column three. Fields beyond the
        // last column are not drawn.
        const char* end = std::strchr(field, '\t');
        const size_t length = end ? size_t(end - field) : std::strlen(field);
        const int left = int(std::floor(offset.x + column.left)) + kTextInset;
        const int right = int(std::floor(offset.x + column.right)) - kTextInset;
        if (right > left && length > 0) {
            fl_push_clip(left, top, right - left, kRowHeight);
            // A text wider than its column starts at the left either way; only one that fits
            // is measured whole.
            int start = left;
            if (column.alignRight && !platform::TextWiderThan(field, length, right - left))
                start = right - int(std::ceil(fl_width(field, int(length))));
            platform::DrawTextInPieces(field, length, start, baseline, left, right);
            fl_pop_clip();
        }
        if (!end)
            break;
        field = end + 1;
    }
}

void BListView::PostCopy(const BMessage* message) {
    if (message == nullptr || Window() == nullptr)
        return;
    // The fields go into a copy, so the stored message stays a clean template for the next post.
    // The index is read from fSelected now, so the selection must be updated before calling this.
    BMessage copy(*message);
    copy.AddPointer("source", this);
    copy.AddInt32("index", fSelected);
    Window()->PostMessage(&copy);
}

// Selects first and posts last, so the message carries the new index. Choosing the row already
// selected sends nothing. Callers keep the index below the item count.
void BListView::UserSelect(int32 index) {
    if (index < 0 || index == fSelected)
        return;
    SelectLocked(index);
    ScrollToRow(index);
    PostCopy(fSelectionMessage.get());
}

int BListView::HandleNative(int event) {
    switch (event) {
    case FL_FOCUS:
    case FL_UNFOCUS:
        NativeWidget()->redraw();
        return 1;
    case FL_PUSH: {
        if (Fl::visible_focus())
            NativeWidget()->take_focus();
        const int32 row = RowAt(Fl::event_y());
        UserSelect(row);
        // UserSelect has already run, so the invocation names the clicked row. A press on empty
        // space gives row -1, which keeps the selection and invokes nothing.
        if (row >= 0 && Fl::event_clicks() > 0)
            PostCopy(fInvocationMessage.get());
        return 1;
    }
    case FL_DRAG:
    case FL_RELEASE:
        return 1;
    case FL_KEYBOARD: {
        if (Fl::focus() != NativeWidget() || fItems.empty())
            return 0;
        const int32 count = int32(fItems.size());
        // A page is the number of whole rows in view less one: 200 points of 20-point rows give 10
        // - 1 = 9. The minimum of 1 keeps the keys working in a very low view.
        const int32 page = std::max(1, int(Frame().Height() + 1) / kRowHeight - 1);
        switch (Fl::event_key()) {
        case FL_Up:
            UserSelect(fSelected < 0 ? count - 1 : std::max(0, fSelected - 1));
            return 1;
        case FL_Down:
            UserSelect(fSelected < 0 ? 0 : std::min(count - 1, fSelected + 1));
            return 1;
        case FL_Page_Up:
            // With nothing selected both page keys count from row 0, so Page Up selects the first
            // row and Page Down the row one page below it, or the last.
            UserSelect(std::max(0, (fSelected < 0 ? 0 : fSelected) - page));
            return 1;
        case FL_Page_Down:
            UserSelect(std::min(count - 1, (fSelected < 0 ? 0 : fSelected) + page));
            return 1;
        case FL_Home:
            UserSelect(0);
            return 1;
        case FL_End:
            UserSelect(count - 1);
            return 1;
        case FL_Enter:
        case FL_KP_Enter:
            if (fSelected >= 0)
                PostCopy(fInvocationMessage.get());
            return 1;
        default:
            return 0;
        }
    }
    default:
        return 0;
    }
}
