/*
 * Supplies the base list row, whose display text is empty unless a subclass overrides it.
 */
#include "platform/BListItem.h"

BListItem::BListItem(uint32 outlineLevel, bool expanded)
    : fOutlineLevel(outlineLevel), fExpanded(expanded) {}

BListItem::~BListItem() = default;

const char* BListItem::DisplayText() const {
    return "";
}
