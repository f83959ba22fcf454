#pragma once

#include "platform/BMenu.h"

#include <deque>
#include <vector>

class Fl_Menu_Bar;
struct Fl_Menu_Item;

// The row of menus at the top of a window.
class BMenuBar : public BMenu {
public:
    BMenuBar(BRect frame, const char* name,
             uint32 resizingMode = B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
             menu_layout layout = B_ITEMS_IN_ROW, bool resizeToFit = true);
    ~BMenuBar() override;

    void ItemsChanged() override;
    void LayoutNative(int x, int y, int w, int h) override;

    // --- Platform internals. ---
    Fl_Menu_Bar* NativeBar() const { return fBar; }
    // The native entry of an item, or null (under the lock).
    const Fl_Menu_Item* NativeItem(const BMenuItem* item) const;

private:
    void Rebuild();

    Fl_Menu_Bar* fBar;
    // A menu that is open keeps pointing at the table it was opened from, so the last few
    // tables stay alive after a rebuild.
    std::deque<std::vector<Fl_Menu_Item>> fTables;
};
