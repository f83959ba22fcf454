#pragma once

#include "core/Types.h"

// The `what` codes of every message of the program, one numbering for all windows.
// MSG_ADD_GOODS and MSG_SET_BUYER carry an int32 field "nr", the slot of the entry in its
// store; no other code carries data.

constexpr uint32 MSG_ADD_EMPTY_LINE = 1;
constexpr uint32 MSG_RECALCULATE = 2;
constexpr uint32 MSG_FORM_CHANGED = 3;

constexpr uint32 MSG_QUIT = 10;
constexpr uint32 MSG_NEW_INVOICE = 11;
constexpr uint32 MSG_CLOSE_WINDOW = 12;
constexpr uint32 MSG_PRINT_ORIGINAL = 13;
constexpr uint32 MSG_PRINT_COPY = 14;
constexpr uint32 MSG_PRINT_DUPLICATE = 15;
constexpr uint32 MSG_SAVE_AS_PATTERN = 16;
constexpr uint32 MSG_SHOW_GOODS = 17;
constexpr uint32 MSG_ADD_ENTRY = 18;
constexpr uint32 MSG_REMOVE_ENTRY = 19;
constexpr uint32 MSG_EDIT_ENTRY = 20;
constexpr uint32 MSG_TO_INVOICE = 21;
constexpr uint32 MSG_SEARCH = 22;
constexpr uint32 MSG_OK = 23;
constexpr uint32 MSG_ADD_GOODS = 24;
constexpr uint32 MSG_SET_BUYER = 25;
constexpr uint32 MSG_SHOW_CONTRACTORS = 26;
constexpr uint32 MSG_ABOUT = 27;

constexpr uint32 MSG_VAT_0 = 28;
constexpr uint32 MSG_VAT_3 = 29;
constexpr uint32 MSG_VAT_7 = 30;
constexpr uint32 MSG_VAT_22 = 31;
constexpr uint32 MSG_VAT_ZW = 32;
constexpr uint32 MSG_VAT_ND = 33;
constexpr uint32 MSG_UNIT_SZT = 34;
constexpr uint32 MSG_UNIT_EGZ = 35;
constexpr uint32 MSG_UNIT_L = 36;
constexpr uint32 MSG_UNIT_KG = 37;
constexpr uint32 MSG_UNIT_G = 38;
constexpr uint32 MSG_UNIT_M = 39;
constexpr uint32 MSG_GROSS = 40;
constexpr uint32 MSG_NET = 41;

constexpr uint32 MSG_POSTAL_CODE_1 = 42;
constexpr uint32 MSG_POSTAL_CODE_2 = 43;
constexpr uint32 MSG_SHOW_CONFIG = 44;
constexpr uint32 MSG_CFG_NUMBER = 45;
constexpr uint32 MSG_CFG_NUMBER_EDITED = 46;
constexpr uint32 MSG_PAY_CASH = 47;
constexpr uint32 MSG_PAY_CARD = 48;
constexpr uint32 MSG_PAY_TRANSFER = 49;
constexpr uint32 MSG_SHOW_ARCHIVE = 50;
constexpr uint32 MSG_SAVE = 51;
constexpr uint32 MSG_UNLOCK = 52;

constexpr uint32 MSG_CFG_NAME = 53;
constexpr uint32 MSG_CFG_ADDRESS = 54;
constexpr uint32 MSG_CFG_TOWN = 55;
constexpr uint32 MSG_CFG_ID_NUMBER = 56;
constexpr uint32 MSG_CFG_BANK = 57;
constexpr uint32 MSG_CFG_ACCOUNT = 58;
constexpr uint32 MSG_CFG_NAME_EDITED = 59;
constexpr uint32 MSG_CFG_ADDRESS_EDITED = 60;
constexpr uint32 MSG_CFG_TOWN_EDITED = 61;
constexpr uint32 MSG_CFG_ID_NUMBER_EDITED = 62;
constexpr uint32 MSG_CFG_BANK_EDITED = 63;
constexpr uint32 MSG_CFG_ACCOUNT_EDITED = 64;
constexpr uint32 MSG_CFG_POSTAL_CODE_EDITED = 65;
constexpr uint32 MSG_CFG_PLACE = 66;
constexpr uint32 MSG_CFG_PLACE_EDITED = 67;
constexpr uint32 MSG_CFG_SWITCHES = 68;

// The contractor dialog's "NIP, REGON :" field changed (its check-digit mark follows it).
constexpr uint32 MSG_ID_NUMBER_EDITED = 69;
// The invoice window's "Eksport do KSeF (XML)…".
constexpr uint32 MSG_KSEF_EXPORT = 70;
// The buttons "Zapisz" and "Anuluj" of the KSeF export's file-name dialog.
constexpr uint32 MSG_KSEF_EXPORT_SAVE = 71;
constexpr uint32 MSG_KSEF_EXPORT_CANCEL = 72;
// An editable field of a line-item row changed (each keystroke); carries the row as "row".
constexpr uint32 MSG_LINE_EDITED = 73;

// The launcher's "Wyjście" (or close box) asks each invoice window in turn whether it may
// close: the window asks its user about changes not saved, then closes (its going tells the
// launcher, MSG_INVOICE_WINDOW_CLOSED) or stays (MSG_INVOICE_WINDOW_STAYS). Both carry the
// window's looper token as int32 "window".
constexpr uint32 MSG_CLOSE_FOR_QUIT = 2100;
constexpr uint32 MSG_INVOICE_WINDOW_CLOSED = 2101;
constexpr uint32 MSG_INVOICE_WINDOW_STAYS = 2102;
// The invoice window's "Korekta…" (an invoice opened from the archive): a correction invoice.
constexpr uint32 MSG_KOREKTA = 2700;
// The correction window's "Korekta do zera".
constexpr uint32 MSG_KOREKTA_DO_ZERA = 2701;
// The correction window's kinds of effect: MSG_KOREKTA_SKUTEK + 0, 1, 2 for "z datą faktury
// pierwotnej", "z datą korekty", "z inną datą".
constexpr uint32 MSG_KOREKTA_SKUTEK = 2702;
// The invoice form's payment term "Termin (dni) :" changed (each keystroke; its mark follows).
constexpr uint32 MSG_TERM_EDITED = 2103;

// KSeF (2600-2699). The invoice window's "Wyślij do KSeF"; the archive's "Wyślij niewysłane".
constexpr uint32 MSG_KSEF_SEND = 2600;
constexpr uint32 MSG_KSEF_SEND_UNSENT = 2601;
// From the KSeF thread to the window that asked: what it is doing ("text"), and what became
// of each invoice (see windows/KsefWatek.h).
constexpr uint32 MSG_KSEF_PROGRESS = 2602;
constexpr uint32 MSG_KSEF_DONE = 2603;
// The KSeF settings window: opened, "Zapisz", "Anuluj", the environment chosen (int32 "env").
constexpr uint32 MSG_KSEF_SETTINGS = 2604;
constexpr uint32 MSG_KSEF_SETTINGS_SAVE = 2605;
constexpr uint32 MSG_KSEF_SETTINGS_CANCEL = 2606;
constexpr uint32 MSG_KSEF_ENVIRONMENT = 2607;
// The key password question: "OK", "Anuluj".
constexpr uint32 MSG_KSEF_PASSWORD_OK = 2608;
constexpr uint32 MSG_KSEF_PASSWORD_CANCEL = 2609;

// "Usuń" of line-item row i sends MSG_REMOVE_LINE + i, for the rows 0 to 999.
constexpr uint32 MSG_REMOVE_LINE = 1000;
constexpr uint32 MSG_REMOVE_LINE_LAST = 1999;

// Whether `code` removes a line item. Taken as unsigned, code - 1000 wraps around for codes
// below 1000, so one comparison covers both ends of the range.
constexpr bool IsRemoveLineCode(uint32 code) {
    return code - MSG_REMOVE_LINE <= MSG_REMOVE_LINE_LAST - MSG_REMOVE_LINE;
}

// The row a removal code names; meaningful only when IsRemoveLineCode(code).
constexpr int32 RemoveLineIndex(uint32 code) {
    return int32(code - MSG_REMOVE_LINE);
}

// The removal code of row `index`.
constexpr uint32 RemoveLineCode(int32 index) {
    return MSG_REMOVE_LINE + uint32(index);
}

// A store browser's "Usunąć „…”?" answered; carries the alert's "which" and the "entry".
constexpr uint32 MSG_REMOVE_ANSWERED = 2300;

// The sales register: the launcher's "Zestawienie sprzedaży", the register window's "Pokaż"
// (also Enter in its period field and its date switch), "Eksport CSV…" and "Drukuj…", and
// the buttons "Zapisz" and "Anuluj" of the save-as dialog it asks the CSV file with.
constexpr uint32 MSG_SHOW_ZESTAWIENIE = 2800;
constexpr uint32 MSG_ZESTAWIENIE_POKAZ = 2801;
constexpr uint32 MSG_ZESTAWIENIE_CSV = 2802;
constexpr uint32 MSG_ZESTAWIENIE_DRUKUJ = 2803;
constexpr uint32 MSG_SAVE_AS_SAVE = 2804;
constexpr uint32 MSG_SAVE_AS_CANCEL = 2805;

// The backup: the launcher's "Kopia zapasowa…", and its window's "Utwórz kopię…" and
// "Przywróć z kopii…".
constexpr uint32 MSG_SHOW_KOPIA = 2810;
constexpr uint32 MSG_KOPIA_UTWORZ = 2811;
constexpr uint32 MSG_KOPIA_PRZYWROC = 2812;

// The invoice window's "Pomoc" / "Jak korzystać z programu".
constexpr uint32 MSG_SHOW_POMOC = 2820;

// Ctrl+F in the archive window and the store browsers: the focus to the search field.
constexpr uint32 MSG_FOCUS_SEARCH = 2821;
