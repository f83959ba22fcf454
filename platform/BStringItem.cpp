#include "platform/BStringItem.h"

#include "platform/Toolkit.h"

BStringItem::BStringItem(const char* text, uint32 outlineLevel, bool expanded)
    : BListItem(outlineLevel, expanded), fText(text ? text : "") {}

BStringItem::~BStringItem() = default;

void BStringItem::SetText(const char* text) {
    // Under the lock: the toolkit thread may be drawing the row.
    platform::ToolkitLock lock;
    fText = text ? text : "";
}
