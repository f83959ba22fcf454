#pragma once

#include "platform/BMessenger.h"

#include <memory>
#include <string>

class BMenu;

// One entry of a menu: a command with a label and an optional keyboard shortcut, or a submenu.
// Choosing it posts its message to its target, or to the window of the menu bar it is in.
// The shortcut works with Ctrl (B_COMMAND_KEY is always implied), plus Shift or Alt
// (B_OPTION_KEY) when given in the modifiers.
class BMenuItem {
public:
    BMenuItem(const char* label, BMessage* message, char shortcut = 0, uint32 modifiers = 0);
    explicit BMenuItem(BMenu* submenu, BMessage* message = nullptr);
    virtual ~BMenuItem();
    BMenuItem(const BMenuItem&) = delete;
    BMenuItem& operator=(const BMenuItem&) = delete;

    const char* Label() const { return fLabel.c_str(); }
    void SetLabel(const char* label);
    BMessage* Message() const { return fMessage.get(); }
    void SetMessage(BMessage* message);
    uint32 Command() const { return fMessage ? fMessage->what : 0; }
    char Shortcut(uint32* modifiers = nullptr) const;
    void SetShortcut(char shortcut, uint32 modifiers);
    void SetEnabled(bool enabled);
    bool IsEnabled() const { return fEnabled; }
    void SetMarked(bool marked);
    bool IsMarked() const { return fMarked; }
    void SetTarget(const BMessenger& target);
    BMenu* Submenu() const { return fSubmenu; }
    BMenu* Menu() const { return fMenu; }
    virtual bool IsSeparator() const { return false; }

    // Posts a copy of the message with "when", "source" and "index"; false when there is
    // no message or nobody to receive it.
    bool Invoke();

    // --- Platform internals. ---
    const char* NativeLabel() const { return fNativeLabel.c_str(); }
    // The FLTK shortcut value (0 when none).
    int NativeShortcut() const;

private:
    friend class BMenu;
    void Changed();

    std::string fLabel;
    std::string fNativeLabel;
    std::unique_ptr<BMessage> fMessage;
    BMessenger fTarget;
    bool fHasTarget = false;
    char fShortcut = 0;
    uint32 fModifiers = 0;
    bool fEnabled = true;
    bool fMarked = false;
    BMenu* fSubmenu = nullptr;
    BMenu* fMenu = nullptr;
};

// A line between groups of items.
class BSeparatorItem : public BMenuItem {
public:
    BSeparatorItem();
    bool IsSeparator() const override { return true; }
};
