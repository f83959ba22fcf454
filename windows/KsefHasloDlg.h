#pragma once

#include "ksef/net/Secret.h"
#include "platform/BWindow.h"

class BTextControl;

// Asks for the password of the KSeF certificate's private key, typing hidden. Run it with
// platform::RunModal; "OK" puts what was typed into the caller's `Answer`.
class KsefHasloDlg : public BWindow {
public:
    struct Answer {
        Secret password;
        bool accepted = false;
    };

    explicit KsefHasloDlg(Answer* answer, const char* keyFile);

    void MessageReceived(BMessage* message) override;

    BTextControl* haslo;

private:
    Answer* fAnswer;
};
