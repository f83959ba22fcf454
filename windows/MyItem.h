#pragma once

#include "platform/BStringItem.h"

class DatabaseEntry;

// One row of a store browser: the entry's display text, taken when the row is made, and the
// entry itself (not owned: entries belong to their store, and a removed one lives on in the
// removed-entries store, so the pointer stays valid for the whole run).
class MyItem : public BStringItem {
public:
    MyItem(const char* text, DatabaseEntry* entry);
    ~MyItem() override;

    DatabaseEntry* entry;
};

// The browser's order: strcmp of the two rows' texts, byte by byte in UTF-8, so digits come
// before upper case before lower case, and a letter with a Polish diacritic after every ASCII
// letter. Each argument points to a list item pointer, as the list's sort hands them over.
int MyItemCompare(const void* first, const void* second);
