/*
 * Keeps the state of one menu entry and turns a choice of it into a posted message. Setters that
 * alter what the menu shows end in Changed(), which tells the menu holding the item. Invoke()
 * stamps a copy of the message, climbs to the outermost menu to find its window, and posts to the
 * target or else to that window. An item owns its message and its submenu, while fMenu only points
 * back.
 */
#include "platform/BMenuItem.h"

#include "platform/BMenu.h"
#include "platform/BWindow.h"
#include "platform/Toolkit.h"

#include <FL/Enumerations.H>

#include <cctype>
#include <chrono>

using platform::ToolkitLock;

BMenuItem::BMenuItem(const char* label, BMessage* message, char shortcut, uint32 modifiers)
    : fLabel(label ? label : ""), fNativeLabel(platform::EscapeLabel(label)), fMessage(message),
      fShortcut(shortcut), fModifiers(modifiers) {}

// fNativeLabel is built from fLabel, so fLabel must stay declared before it. The submenu gets this
// item as its superitem, the link Invoke() climbs.
BMenuItem::BMenuItem(BMenu* submenu, BMessage* message)
    : fLabel(submenu ? submenu->Name() : ""), fNativeLabel(platform::EscapeLabel(fLabel.c_str())),
      fMessage(message), fSubmenu(submenu) {
    if (submenu != nullptr)
        submenu->fSuperitem = this;
}

BMenuItem::~BMenuItem() {
    ToolkitLock lock;
    // The menu has to drop the item first, or it would keep a pointer to freed memory.
    if (fMenu != nullptr)
        fMenu->RemoveItem(this);
    delete fSubmenu;
}

void BMenuItem::Changed() {
    if (fMenu != nullptr)
        fMenu->ItemsChanged();
}

void BMenuItem::SetLabel(const char* label) {
    ToolkitLock lock;
    fLabel = label ? label : "";
    fNativeLabel = platform::EscapeLabel(label);
    Changed();
}

void BMenuItem::SetMessage(BMessage* message) {
    ToolkitLock lock;
    fMessage.reset(message);
}

char BMenuItem::Shortcut(uint32* modifiers) const {
    if (modifiers != nullptr)
        *modifiers = fModifiers;
    return fShortcut;
}

void BMenuItem::SetShortcut(char shortcut, uint32 modifiers) {
    ToolkitLock lock;
    fShortcut = shortcut;
    fModifiers = modifiers;
    Changed();
}

void BMenuItem::SetEnabled(bool enabled) {
    ToolkitLock lock;
    fEnabled = enabled;
    Changed();
}

void BMenuItem::SetMarked(bool marked) {
    ToolkitLock lock;
    fMarked = marked;
    Changed();
}

void BMenuItem::SetTarget(const BMessenger& target) {
    ToolkitLock lock;
    fTarget = target;
    fHasTarget = true;
}

int BMenuItem::NativeShortcut() const {
    if (fShortcut == 0)
        return 0;
    // The cast keeps a negative char from reaching tolower. An 'S' with B_SHIFT_KEY gives 's' with
    // FL_CTRL and FL_SHIFT.
    int key = std::tolower(static_cast<unsigned char>(fShortcut));
    key |= FL_CTRL;
    if (fModifiers & B_SHIFT_KEY)
        key |= FL_SHIFT;
    if (fModifiers & B_OPTION_KEY)
        key |= FL_ALT;
    return key;
}

bool BMenuItem::Invoke() {
    ToolkitLock lock;
    if (!fMessage || !fEnabled)
        return false;
    // AddInt64 appends to a field that exists, so stamping the held message itself would pile up
    // values, and FindInt64 would keep returning the first time.
    BMessage copy(*fMessage);
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    copy.AddInt64("when", std::chrono::duration_cast<std::chrono::microseconds>(now).count());
    copy.AddPointer("source", this);
    copy.AddInt32("index", fMenu ? fMenu->IndexOf(this) : -1);
    BMenu* top = fMenu;
    // Stops at a menu with no superitem, or with one that is in no menu.
    while (top != nullptr && top->Superitem() != nullptr && top->Superitem()->Menu() != nullptr)
        top = top->Superitem()->Menu();
    BWindow* window = top ? top->Window() : nullptr;
    // A shortcut or a menu of a window that waits for a modal window does nothing.
    if (window != nullptr && window->RefusesInput())
        return false;
    if (fHasTarget)
        return fTarget.PostMessage(&copy);
    // Without a target the message goes to the window of the outermost menu.
    return window != nullptr && window->PostMessage(&copy);
}

BSeparatorItem::BSeparatorItem() : BMenuItem("", nullptr) {}
