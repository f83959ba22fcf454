#pragma once

// The real program with its store browsers and edit dialogs, opened as the user opens them,
// and stores filled by the test under the application's lock.

#include "tests/windows/KalmenoRun.h"

#include "data/Osoba.h"
#include "data/Towar.h"
#include "platform/BAlert.h"
#include "platform/BButton.h"
#include "platform/BListView.h"
#include "platform/BTextControl.h"

#include <string>
#include <vector>

struct GoodsValues {
    const char* name;
    const char* price;
    const char* unit;
    const char* vat;
};

struct ContractorValues {
    const char* name;
    const char* town;
    const char* address;
};

class StoreWindowsTest : public ::testing::Test {
protected:
    static constexpr const char* kGoodsTitle = "Towary/Usługi";
    static constexpr const char* kContractorsTitle = "Kontrahenci";
    static constexpr const char* kGoodsDialog = "Edycja Towaru / usługi";
    static constexpr const char* kContractorDialog = "Edycja Kontrahenta";
    static constexpr const char* kSearchPrompt = "Wpisz szukaną frazę";

    KalmenoApp* App() const { return program.app; }

    Towar* AddGoods(const GoodsValues& v) {
        auto* goods = new Towar();
        goods->name = v.name;
        goods->price = Waluta(KLString(v.price));
        goods->unit = v.unit;
        goods->vatRateText = v.vat;
        DataGuard guard(App()->dataLock);
        App()->towary.Add(goods);
        return goods;
    }

    Osoba* AddContractor(const ContractorValues& v) {
        auto* contractor = new Osoba();
        contractor->name = v.name;
        contractor->town = v.town;
        contractor->address = v.address;
        DataGuard guard(App()->dataLock);
        App()->kontrahenci.Add(contractor);
        return contractor;
    }

    // Presses the launcher's button and returns the browser it opened.
    BWindow* OpenBrowser(const char* button, const char* title) {
        if (!harness::Click(harness::FindView(program.Launcher(), button)))
            return nullptr;
        harness::WaitIdle();
        return harness::FindWindow(title);
    }
    BWindow* OpenGoods() { return OpenBrowser("towary", kGoodsTitle); }
    BWindow* OpenContractors() { return OpenBrowser("kontrahenci", kContractorsTitle); }

    static BListView* List(BWindow* browser) { return harness::Find<BListView>(browser, "lista"); }
    static BTextControl* Search(BWindow* browser) {
        return harness::Find<BTextControl>(browser, "Szukaj");
    }
    static BTextControl* Field(BWindow* window, const char* name) {
        return harness::Find<BTextControl>(window, name);
    }

    static bool Press(BWindow* window, const char* button) {
        return harness::Click(harness::FindView(window, button)) && harness::WaitIdle();
    }

    // "Usuń" pressed and its question answered with "Usuń": the selected entry removed as
    // the user removes it. False when no question came up.
    static bool RemoveSelected(BWindow* browser) {
        if (!Press(browser, "Delete"))
            return false;
        BAlert* question = harness::FindAlert("Usuń");
        return question != nullptr && harness::PressButton(question, "Usuń") && harness::WaitIdle();
    }

    // Empties the field as the user does (End, then Backspace over every byte: each deletes
    // one UTF-8 character, so one per byte is enough) and types the text, key by key.
    static bool Retype(BTextControl* field, const std::string& text) {
        BWindow* window = field->Window();
        if (!harness::Click(field) || !harness::PressKey(window, harness::key::End))
            return false;
        for (size_t i = harness::Text(field).size(); i > 0; --i)
            harness::PressKey(window, harness::key::BackSpace);
        return harness::TypeKeys(window, text) && harness::WaitIdle();
    }

    // The rows' texts cut at the blanks that push the details aside: the entries' names (for
    // goods) or names (for contractors), in list order.
    static std::vector<std::string> ShownNames(BWindow* browser) {
        std::vector<std::string> names;
        for (const std::string& text : harness::ListTexts(List(browser)))
            names.push_back(text.substr(0, text.find("          ")));
        return names;
    }

    // The name of the selected row, or "" with none.
    static std::string SelectedName(BWindow* browser) {
        const int32 row = harness::Selection(List(browser));
        return row < 0 ? "" : ShownNames(browser)[size_t(row)];
    }

    int CountWindows(const char* title) const {
        int n = 0;
        while (harness::FindWindow(title, n))
            ++n;
        return n;
    }

    ScratchWorkingDirectory directory;
    KalmenoRun program;
};
