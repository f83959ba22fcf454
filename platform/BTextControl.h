#pragma once

#include "platform/BControl.h"

#include <memory>
#include <string>

class Fl_Input;

// A labelled one-line text field: the label stands left of the divider, the entry right of it.
// The message is sent on Enter and when the field loses the focus, each time only if the user
// changed the text since the last time it was sent (or since SetText); the modification
// message is sent on every change the user makes (typing, deleting, pasting). SetText sends
// neither. A disabled control shows its text greyed and takes no input.
//
// A field not being typed in shows the beginning of its text, however long; with the text
// aligned right (amounts) a text that fits stands at the right edge, one that does not shows
// its beginning as well. While the user types the field scrolls as the cursor needs.
class BTextControl : public BControl {
public:
    BTextControl(BRect frame, const char* name, const char* label, const char* text,
                 BMessage* message, uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
                 uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
    ~BTextControl() override;

    // The text now shown. The pointer stays valid until the next Text() or SetText() call;
    // use it on the window's thread.
    const char* Text() const;
    void SetText(const char* text);
    // Takes ownership of the message (may be null).
    void SetModificationMessage(BMessage* message);
    BMessage* ModificationMessage() const { return fModification.get(); }
    // Takes ownership of the message (may be null): sent at every Enter in the field, changed
    // text or not, after the message above when that one is due. What a search field needs:
    // Enter runs the search again, and leaving the field runs none.
    void SetEnterMessage(BMessage* message);
    // Width of the label part. Without a call, it is the label's width plus a small gap
    // (0 with no label), so the whole label shows.
    void SetDivider(float divider);
    float Divider() const;
    void SetLabel(const char* label) override;
    // The label is always at the left; the text left (the default), right or centred.
    void SetAlignment(alignment forLabel, alignment forText);
    void GetAlignment(alignment* forLabel, alignment* forText) const;
    // A quiet dark red frame round the entry: the text is not what the field expects (no
    // number, an amount beyond the range). Cleared by SetMarked(false) only.
    void SetMarked(bool marked);
    bool IsMarked() const;
    // The user changed the text since it was last sent or set: it is still being typed.
    bool CommitPending() const;
    // Shows each typed character as a dot (for a password); Text() is what was typed.
    void HideTyping(bool hide);

    void Draw(BRect updateRect) override;
    Fl_Widget* FocusWidget() const override;
    void LayoutNative(int x, int y, int w, int h) override;

    // On the window's thread, before a command that reads the whole form: true, once, when the
    // user changed the text since the message last went out (typed, not yet confirmed with
    // Enter or by leaving the field). The flag is cleared as if the message had gone out; the
    // caller handles the control's message itself, so that it comes before the command.
    bool TakeUncommittedEdit();

    // Toolkit thread, from the entry:
    void UserChanged();
    void Commit();
    void EnterPressed();
    Fl_Input* Entry() const { return fEntry; }

protected:
    void EnabledChanged(bool enabled) override;

private:
    float DefaultDivider() const;
    int EntryHeight() const;

    Fl_Input* fEntry;
    std::unique_ptr<BMessage> fModification;
    std::unique_ptr<BMessage> fEnter;
    float fDivider;
    bool fDividerSet = false;
    bool fDirty = false;
    mutable std::string fTextCopy;
};
