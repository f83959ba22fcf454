#pragma once

#include "core/KLString.h"
#include "platform/BStringItem.h"

// A line of the archive list: the invoice's description, and the file it comes from.
class FakturaItem : public BStringItem {
public:
    FakturaItem(const char* description, KLString file);
    ~FakturaItem() override;

    KLString path; // ".kalmeno/archiwum/" and the file's name
};
