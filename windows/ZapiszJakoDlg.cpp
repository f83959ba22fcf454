#include "windows/ZapiszJakoDlg.h"

#include "core/CommandCodes.h"
#include "core/KLString.h"
#include "platform/BButton.h"
#include "platform/BTextControl.h"
#include "platform/BView.h"

ZapiszJakoDlg::ZapiszJakoDlg(const char* title, const char* label, Answer* answer)
    : BWindow(BRect(200, 200, 640, 280), title, B_MODAL_WINDOW_LOOK, B_MODAL_APP_WINDOW_FEEL,
              B_NOT_RESIZABLE | B_NOT_ZOOMABLE),
      fAnswer(answer) {
    BView* widoczek = new BView(BRect(0, 0, 440, 80), "widoczek", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    widoczek->SetViewColor(210, 210, 210, 255);
    // The field sends nothing of its own: leaving it for "Anuluj" must not save.
    plik = new BTextControl(BRect(10, 10, 430, 30), "plik", label, fAnswer->path.c_str(), nullptr);
    widoczek->AddChild(plik);
    widoczek->AddChild(
        new BButton(BRect(270, 45, 345, 67), "anuluj", "Anuluj", new BMessage(MSG_SAVE_AS_CANCEL)));
    widoczek->AddChild(
        new BButton(BRect(355, 45, 430, 67), "zapisz", "Zapisz", new BMessage(MSG_SAVE_AS_SAVE)));
    AddChild(widoczek);
    // Escape closes the dialog as its close box does.
    SetEscapeCloses(true);
}

void ZapiszJakoDlg::MessageReceived(BMessage* message) {
    switch (message->what) {
    case MSG_SAVE_AS_SAVE: {
        KLString text(plik->Text());
        text.Trim();
        // Without a name there is nothing to write to: the dialog stays.
        if (text.length == 0)
            return;
        fAnswer->path = text.data;
        fAnswer->accepted = true;
        Quit();
        return;
    }
    case MSG_SAVE_AS_CANCEL:
        Quit();
        return;
    default:
        return;
    }
}
