/*
 * Keeps an ordered list of owned items and the links that join menus into a tree: each item points
 * to its menu, and a submenu points to the item that holds it. Adding and removing set or clear
 * these links under the toolkit lock, then call ItemsChanged(), which climbs from submenu to
 * parent so that the menu at the top can react.
 */
#include "platform/BMenu.h"

#include "platform/BMenuItem.h"
#include "platform/Toolkit.h"

#include <algorithm>
#include <cstring>

using platform::ToolkitLock;

BMenu::BMenu(const char* name, menu_layout layout)
    : BView(BRect(0, 0, 0, 0), name, B_FOLLOW_NONE, 0), fLayout(layout) {}

BMenu::BMenu(BRect frame, const char* name, uint32 resizingMode, uint32 flags, menu_layout layout)
    : BView(frame, name, resizingMode, flags), fLayout(layout) {}

BMenu::~BMenu() {
    ToolkitLock lock;
    while (!fItems.empty()) {
        BMenuItem* item = fItems.back();
        fItems.pop_back();
        // The item is unlinked before it is deleted, so its destruction does not reach back into a
        // menu that is being torn down.
        item->fMenu = nullptr;
        delete item;
    }
    // The item that held this submenu may outlive it and must not keep a dangling pointer.
    if (fSuperitem != nullptr)
        fSuperitem->fSubmenu = nullptr;
}

bool BMenu::AddItem(BMenuItem* item) {
    ToolkitLock lock;
    return AddItem(item, int32(fItems.size()));
}

bool BMenu::AddItem(BMenuItem* item, int32 index) {
    ToolkitLock lock;
    // An item that already has a menu is refused, because both menus would delete it. On false the
    // caller still owns the item.
    if (item == nullptr || item->fMenu != nullptr || index < 0 || size_t(index) > fItems.size())
        return false;
    fItems.insert(fItems.begin() + index, item);
    item->fMenu = this;
    ItemsChanged();
    return true;
}

bool BMenu::AddItem(BMenu* submenu) {
    // A submenu hangs from one item at most; a second one would overwrite the back link.
    if (submenu == nullptr || submenu->fSuperitem != nullptr)
        return false;
    return AddItem(new BMenuItem(submenu));
}

bool BMenu::AddSeparatorItem() {
    return AddItem(new BSeparatorItem());
}

bool BMenu::RemoveItem(BMenuItem* item) {
    ToolkitLock lock;
    auto at = std::find(fItems.begin(), fItems.end(), item);
    if (at == fItems.end())
        return false;
    fItems.erase(at);
    // Ownership passes back to the caller, and the cleared link lets the item be added to a menu
    // again.
    item->fMenu = nullptr;
    ItemsChanged();
    return true;
}

BMenuItem* BMenu::RemoveItem(int32 index) {
    ToolkitLock lock;
    BMenuItem* item = ItemAt(index);
    if (item != nullptr)
        RemoveItem(item);
    return item;
}

BMenuItem* BMenu::ItemAt(int32 index) const {
    ToolkitLock lock;
    if (index < 0 || size_t(index) >= fItems.size())
        return nullptr;
    return fItems[size_t(index)];
}

int32 BMenu::CountItems() const {
    ToolkitLock lock;
    return int32(fItems.size());
}

int32 BMenu::IndexOf(const BMenuItem* item) const {
    ToolkitLock lock;
    auto at = std::find(fItems.begin(), fItems.end(), item);
    return at == fItems.end() ? -1 : int32(at - fItems.begin());
}

BMenuItem* BMenu::FindItem(const char* label) const {
    ToolkitLock lock;
    if (label == nullptr)
        return nullptr;
    for (BMenuItem* item : fItems) {
        // An item is tested before its own submenu, and that submenu before the next item, so the
        // first match in display order wins.
        if (std::strcmp(item->Label(), label) == 0)
            return item;
        if (item->Submenu() != nullptr)
            if (BMenuItem* found = item->Submenu()->FindItem(label))
                return found;
    }
    return nullptr;
}

BMenuItem* BMenu::FindItem(uint32 command) const {
    ToolkitLock lock;
    for (BMenuItem* item : fItems) {
        // Items without a message are passed over, so a search for command 0 cannot match one that
        // has no command at all.
        if (item->Message() != nullptr && item->Command() == command)
            return item;
        if (item->Submenu() != nullptr)
            if (BMenuItem* found = item->Submenu()->FindItem(command))
                return found;
    }
    return nullptr;
}

BMenu* BMenu::Supermenu() const {
    return fSuperitem ? fSuperitem->Menu() : nullptr;
}

void BMenu::ItemsChanged() {
    // A menu not attached to a parent ends the climb here without effect.
    if (fSuperitem != nullptr && fSuperitem->Menu() != nullptr)
        fSuperitem->Menu()->ItemsChanged();
}
