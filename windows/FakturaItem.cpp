#include "windows/FakturaItem.h"

FakturaItem::FakturaItem(const char* description, const KLString& file)
    : BStringItem(description), path(file) {}

FakturaItem::~FakturaItem() = default;
