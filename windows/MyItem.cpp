/*
 * Rows for a store browser, each a string item at level 0 carrying its entry, and the comparison
 * that sorts them.
 */
#include "windows/MyItem.h"

#include <cstring>

MyItem::MyItem(const char* text, DatabaseEntry* shownEntry)
    : BStringItem(text, 0, true), entry(shownEntry) {}

MyItem::~MyItem() = default;

int MyItemCompare(const void* first, const void* second) {
    // The cast is unchecked, so a list sorted with this may hold only BStringItem rows.
    const auto* a = static_cast<const BStringItem*>(*static_cast<BListItem* const*>(first));
    const auto* b = static_cast<const BStringItem*>(*static_cast<BListItem* const*>(second));
    return std::strcmp(a->Text(), b->Text());
}
