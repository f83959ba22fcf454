/*
 * Builds the bytes of archive and data files from plain texts and gives tests a fixture that runs
 * the program on them. The free functions assemble records from the inside out: parties and lines
 * go into an invoice body, which is wrapped as a data file. A test calls Start() first, since the
 * helpers that reach the program need it running, then opens windows, retypes fields and posts
 * commands. These helpers wait for the program to go idle before they return, so the form can be
 * read straight after.
 */
#pragma once

// The real program with invoice windows, driven through the harness. Data files are written
// before the program starts; the test thread reads a window's form only after WaitIdle().

#include "tests/windows/KalmenoRun.h"

#include "core/CommandCodes.h"
#include "editor/FakturaView.h"
#include "editor/FakturaWnd.h"
#include "editor/TowarRecordView.h"
#include "platform/BButton.h"
#include "platform/BMessenger.h"
#include "platform/BScrollBar.h"
#include "platform/BScrollView.h"
#include "platform/BTextControl.h"

#include <ctime>
#include <filesystem>
#include <optional>
#include <vector>

// Local date as DD.MM.YYYY, such as 05.03.2026. Each day of the offset moves the moment by 86400
// seconds, and a negative offset goes back.
inline std::string Today(int days = 0) {
    const time_t moment = time(nullptr) + time_t(days) * 86400;
    tm local{};
    localtime_r(&moment, &local);
    char text[32];
    std::snprintf(text, sizeof text, "%02i.%02i.%04i", local.tm_mday, local.tm_mon + 1,
                  local.tm_year + 1900);
    return text;
}

inline int ThisYear() {
    const time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    return local.tm_year + 1900;
}

// "%05i/%04i" of the number and this year.
inline std::string NumberText(int number) {
    char text[32];
    std::snprintf(text, sizeof text, "%05i/%04i", number, ThisYear());
    return text;
}

// Slashes and spaces become underscores, as a slash would split the path: "00003/2026" gives
// ".kalmeno/archiwum/fvat_00003_2026.fvt", relative to the working directory.
inline std::string ArchiveFileOf(const std::string& number) {
    std::string name = number;
    for (char& c : name)
        if (c == '/' || c == ' ')
            c = '_';
    return ".kalmeno/archiwum/fvat_" + name + ".fvt";
}

// The record count goes before the records. The array reference takes only a literal of four
// characters plus its terminating zero, so a code of another length does not compile.
inline std::string StoreFile(const char (&magic)[5], const std::vector<std::string>& records) {
    std::string body = Word(unsigned(records.size()));
    for (const std::string& record : records)
        body += record;
    return DataFile(magic, 1, body);
}

// Tests fill this by position, so the order of the fields matters: all are strings, and a swap
// would still compile.
struct Party {
    std::string name, address, postalCode, town, idNumber, bank, account;
};

inline std::string PartyRecord(const Party& p) {
    return Item("oNaz", p.name) + Item("oAdr", p.address) + Item("oKod", p.postalCode) +
           Item("oMia", p.town) + Item("oIDn", p.idNumber) + Item("oBnk", p.bank) +
           Item("oNrK", p.account) + Code("oEND");
}

struct LineTexts {
    std::string name, price, unit, vat, quantity, discount;
};

struct InvoiceTexts {
    std::string number, place, issued, sold, payment;
    Party seller, buyer;
    std::vector<LineTexts> lines;
};

// An invoice file as the program writes it, built from the texts it must hold.
inline std::string InvoiceFile(const InvoiceTexts& f) {
    std::string body = Item("fNUM", f.number) + Item("fMcW", f.place) + Item("fDWs", f.issued) +
                       Item("fDSp", f.sold) + Item("fSpZ", f.payment) + Code("fSpz") +
                       PartyRecord(f.seller) + Code("fNab") + PartyRecord(f.buyer) + Code("fIlT") +
                       Word(unsigned(f.lines.size()));
    for (size_t i = 0; i < f.lines.size(); ++i) {
        const LineTexts& l = f.lines[i];
        // Each line carries its zero-based position, so the first is 0 and the count above is one
        // more than the last.
        body += Code("ftPo") + Word(unsigned(i)) + GoodsRecord(l.name, l.price, l.unit, l.vat) +
                Item("ftIl", l.quantity) + Item("ftRa", l.discount);
    }
    return DataFile("FVAT", 2, body);
}

class EditorTest : public ::testing::Test {
protected:
    // Writes the configuration (and whatever else the test put into .kalmeno), then starts.
    void Start(const ConfigValues& config = ConfigValues()) {
        // Succeeds also when the folder exists, so invoices a test archived beforehand stay.
        std::filesystem::create_directories(".kalmeno/archiwum");
        WriteFile(".kalmeno/config.dat", ConfigFile(config));
        program.emplace();
    }

    KalmenoApp* App() { return program->app; }

    std::vector<FakturaWnd*> InvoiceWindows() {
        std::vector<FakturaWnd*> found;
        for (BWindow* window : harness::Windows())
            if (auto* invoice = dynamic_cast<FakturaWnd*>(window))
                found.push_back(invoice);
        return found;
    }

    // "Nowa faktura" in the launcher; the window it opened.
    FakturaWnd* NewInvoice() {
        const size_t before = InvoiceWindows().size();
        EXPECT_TRUE(harness::Click(harness::FindView(program->Launcher(), "nowafaktura")));
        harness::WaitIdle();
        std::vector<FakturaWnd*> windows = InvoiceWindows();
        EXPECT_EQ(windows.size(), before + 1);
        // The newest window is taken to be the last one listed. EXPECT does not stop the test, so
        // a window that failed to open comes back as null.
        return windows.size() > before ? windows.back() : nullptr;
    }

    // An archived invoice opened as the archive window opens it.
    FakturaWnd* OpenArchived(const std::string& path) {
        const size_t before = InvoiceWindows().size();
        App()->ShowNewWindow(path.c_str());
        harness::WaitIdle();
        std::vector<FakturaWnd*> windows = InvoiceWindows();
        EXPECT_EQ(windows.size(), before + 1);
        return windows.size() > before ? windows.back() : nullptr;
    }

    static void Post(FakturaWnd* window, const BMessage& message) {
        EXPECT_TRUE(BMessenger(window).PostMessage(&message));
        harness::WaitIdle();
    }

    static void Post(FakturaWnd* window, uint32 command) { Post(window, BMessage(command)); }

    // Replaces the field's text as the user would, and commits it with Enter.
    static void Retype(BTextControl* field, const std::string& text, bool commit = true) {
        // The BackSpaces below go to the window, not to the field, so the field must have the
        // focus by then. A failed ASSERT here leaves only this function; the calling test goes on.
        ASSERT_TRUE(harness::Type(field, ""));
        harness::WaitIdle();
        size_t characters = 0;
        for (unsigned char c : harness::Text(field))
            characters += (c & 0xC0) != 0x80;
        for (size_t i = 0; i < characters; ++i)
            harness::PressKey(field->Window(), harness::key::BackSpace);
        ASSERT_TRUE(harness::Type(field, text));
        if (commit)
            harness::Enter(field->Window());
        harness::WaitIdle();
    }

    ScratchWorkingDirectory directory;
    // Declared after the directory, so it is destroyed first and the program ends while its
    // working directory still exists. Empty until Start().
    std::optional<KalmenoRun> program;
};
