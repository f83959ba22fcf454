#pragma once

#include "platform/BListItem.h"

#include <string>

// A list row showing one text.
class BStringItem : public BListItem {
public:
    explicit BStringItem(const char* text, uint32 outlineLevel = 0, bool expanded = true);
    ~BStringItem() override;

    const char* Text() const { return fText.c_str(); }
    // Changes the text; the list shows it when it next redraws the row.
    virtual void SetText(const char* text);
    const char* DisplayText() const override { return fText.c_str(); }

private:
    std::string fText;
};
