/*
 * Shows one hidden text field for the key's password and passes the result back through the
 * caller's Answer. That object has to outlive the window, which keeps a bare pointer to it.
 * Cancelling leaves it untouched, so `accepted` stays false.
 */
#include "windows/KsefHasloDlg.h"

#include "core/CommandCodes.h"
#include "platform/BButton.h"
#include "platform/BMessage.h"
#include "platform/BTextControl.h"
#include "platform/BView.h"

#include <string>

KsefHasloDlg::KsefHasloDlg(Answer* answer, const char* keyFile)
    : BWindow(BRect(200, 200, 640, 300), "Hasło klucza KSeF", B_MODAL_WINDOW_LOOK,
              B_MODAL_APP_WINDOW_FEEL, B_NOT_RESIZABLE | B_NOT_ZOOMABLE),
      fAnswer(answer) {
    BView* widoczek = new BView(BRect(0, 0, 440, 100), "widoczek", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    widoczek->SetViewColor(210, 210, 210, 255);
    const std::string label = std::string("Hasło klucza ") + keyFile + ":";
    haslo = new BTextControl(BRect(10, 10, 430, 30), "haslo", label.c_str(), "", nullptr);
    haslo->HideTyping(true);
    widoczek->AddChild(haslo);
    widoczek->AddChild(new BButton(BRect(270, 65, 345, 87), "anuluj", "Anuluj",
                                   new BMessage(MSG_KSEF_PASSWORD_CANCEL)));
    widoczek->AddChild(
        new BButton(BRect(355, 65, 430, 87), "ok", "OK", new BMessage(MSG_KSEF_PASSWORD_OK)));
    AddChild(widoczek);
}

void KsefHasloDlg::MessageReceived(BMessage* message) {
    switch (message->what) {
    case MSG_KSEF_PASSWORD_OK:
        // Taken exactly as typed, without trimming, since a space may belong to the password. It
        // is read before the field is emptied below.
        fAnswer->password = Secret(std::string(haslo->Text()));
        fAnswer->accepted = true;
        haslo->SetText("");
        Quit();
        return;
    case MSG_KSEF_PASSWORD_CANCEL:
        Quit();
        return;
    default:
        return;
    }
}
