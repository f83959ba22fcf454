/*
 * Builds an archive row from its text and moves the file path in.
 */
#include "windows/FakturaItem.h"

#include <utility>

FakturaItem::FakturaItem(const char* description, KLString file)
    : BStringItem(description), path(std::move(file)) {}

FakturaItem::~FakturaItem() = default;
