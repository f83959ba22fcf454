#pragma once

#include "ksef/net/KsefUstawienia.h"
#include "platform/BWindow.h"

class BCheckBox;
class BTextControl;

// The KSeF settings: the environment with its three addresses (each editable: later API
// versions move them), the login method, the certificate's two files and the KSeF token.
// The token is typed hidden and never shown again: the field stays empty, its label shows
// the saved one masked, and a field left empty keeps the saved token. "Zapisz" writes the
// settings (and a typed token, into its file for the owner alone) and closes.
class KsefUstawieniaDlg : public BWindow {
public:
    KsefUstawieniaDlg();

    void MessageReceived(BMessage* message) override;

    BCheckBox* srodowisko[KsefUstawienia::kEnvironments];
    BTextControl* adres[KsefUstawienia::kEnvironments];
    BCheckBox* certyfikat;
    BTextControl* plikCertyfikatu;
    BTextControl* plikKlucza;
    BTextControl* token;

private:
    void ChooseEnvironment(int index);
    bool Save();

    KsefUstawienia fSettings;
};
