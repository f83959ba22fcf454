/*
 * Shows a tree of menus in an FLTK menu bar by flattening it into the linear entry table that FLTK
 * reads. A change in any attached menu arrives at ItemsChanged(), and Rebuild() then writes a
 * whole new table rather than patching the old one. Picking an entry leads through its user data
 * back to the BMenuItem, which is invoked.
 */
#include "platform/BMenuBar.h"

#include "platform/BMenuItem.h"
#include "platform/Toolkit.h"

#include <FL/Fl.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Menu_Item.H>

using platform::ToolkitLock;

namespace {

void Picked(Fl_Widget*, void* data) {
    static_cast<BMenuItem*>(data)->Invoke();
}

Fl_Menu_Item Entry(const char* text, int shortcut, void* data, int flags) {
    Fl_Menu_Item entry{};
    entry.text = text;
    entry.shortcut_ = shortcut;
    // Submenu titles pass no data and so get no callback.
    entry.callback_ = data ? Picked : nullptr;
    entry.user_data_ = data;
    entry.flags = flags;
    entry.labeltype_ = FL_NORMAL_LABEL;
    entry.labelfont_ = Fl_Font(platform::DefaultFont());
    entry.labelsize_ = Fl_Fontsize(platform::kDefaultFontSize);
    entry.labelcolor_ = FL_FOREGROUND_COLOR;
    return entry;
}

void AddMenu(const BMenu* menu, std::vector<Fl_Menu_Item>& table) {
    for (int32 i = 0; i < menu->CountItems(); ++i) {
        BMenuItem* item = menu->ItemAt(i);
        if (item->IsSeparator()) {
            // A separator has no entry of its own; it sets the divider flag on the entry pushed
            // last. The text test keeps the flag off a terminator.
            if (!table.empty() && table.back().text != nullptr)
                table.back().flags |= FL_MENU_DIVIDER;
            continue;
        }
        int flags = 0;
        if (!item->IsEnabled())
            flags |= FL_MENU_INACTIVE;
        if (item->IsMarked())
            flags |= FL_MENU_TOGGLE | FL_MENU_VALUE;
        if (item->Submenu() != nullptr) {
            // A submenu is its title, its entries and an empty entry that closes it. File with
            // Open and Quit becomes File, Open, Quit, empty, and Rebuild adds one more empty entry
            // to end the table.
            table.push_back(Entry(item->NativeLabel(), 0, nullptr, flags | FL_SUBMENU));
            AddMenu(item->Submenu(), table);
            table.push_back(Fl_Menu_Item{});
        } else {
            table.push_back(Entry(item->NativeLabel(), item->NativeShortcut(), item, flags));
        }
    }
}

} // namespace

BMenuBar::BMenuBar(BRect frame, const char* name, uint32 resizingMode, menu_layout layout, bool)
    : BMenu(frame, name, resizingMode, B_WILL_DRAW, layout) {
    ToolkitLock lock;
    // FLTK adds new widgets to the current group, so it is cleared first and the bar is added to
    // this view's group explicitly.
    Fl_Group::current(nullptr);
    fBar = new Fl_Menu_Bar(0, 0, 1, 1);
    fBar->textfont(platform::DefaultFont());
    fBar->textsize(platform::kDefaultFontSize);
    fBar->box(FL_UP_BOX);
    Group()->add(fBar);
    Rebuild();
    LayoutNative(Group()->x(), Group()->y(), Group()->w(), Group()->h());
}

BMenuBar::~BMenuBar() {
    ToolkitLock lock;
    // The tables are destroyed before the base class parts, so the bar must let go of them first.
    fBar->menu(nullptr);
}

void BMenuBar::ItemsChanged() {
    Rebuild();
}

void BMenuBar::Rebuild() {
    ToolkitLock lock;
    std::vector<Fl_Menu_Item> table;
    AddMenu(this, table);
    table.push_back(Fl_Menu_Item{});
    fTables.push_back(std::move(table));
    // FLTK uses the table in place without copying it. The bar is switched to the new one before
    // old ones are dropped, and neither deque operation moves the tables that remain.
    fBar->menu(fTables.back().data());
    while (fTables.size() > 4)
        fTables.pop_front();
    fBar->redraw();
}

const Fl_Menu_Item* BMenuBar::NativeItem(const BMenuItem* item) const {
    if (fTables.empty())
        return nullptr;
    for (const Fl_Menu_Item& entry : fTables.back())
        if (entry.user_data_ == item && item != nullptr)
            return &entry;
    return nullptr;
}

void BMenuBar::LayoutNative(int x, int y, int w, int h) {
    fBar->resize(x, y, w, h);
}
