// The store browser: what it lists and in which order, the search, the selection, adding,
// editing and removing entries, and the window's layout and resizing.

#include "tests/windows/DataBaseWindowFixture.h"

#include <functional>

#include "core/CommandCodes.h"
#include "data/KodPocztowy.h"
#include "editor/FakturaView.h"
#include "editor/FakturaWnd.h"
#include "invoice/Sprzedaz.h"
#include "platform/BAlert.h"
#include "platform/BScrollView.h"
#include "windows/DataBaseWindow.h"
#include "windows/MyItem.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <random>

namespace {

class DataBaseWindowTest : public StoreWindowsTest {};

TEST_F(DataBaseWindowTest, LaidOutAsAColumnBelowTheLauncher) {
    BWindow* browser = OpenGoods();
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->Frame(), BRect(20, 265, 160, 625));
    EXPECT_EQ(browser->Flags(), 0x40u);
    float minWidth, maxWidth, minHeight, maxHeight;
    browser->GetSizeLimits(&minWidth, &maxWidth, &minHeight, &maxHeight);
    EXPECT_EQ(minWidth, 130);
    EXPECT_EQ(maxWidth, 700);
    EXPECT_EQ(minHeight, 200);
    EXPECT_EQ(maxHeight, 700);

    BView* widoczek = harness::FindView(browser, "widoczek");
    ASSERT_NE(widoczek, nullptr);
    EXPECT_EQ(widoczek->ViewColor(), make_color(210, 210, 210));
    BTextControl* search = Search(browser);
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->Frame(), BRect(5, 5, 135, 30));
    EXPECT_STREQ(search->Label(), "");
    ASSERT_NE(search->ModificationMessage(), nullptr);
    EXPECT_EQ(search->ModificationMessage()->what, MSG_SEARCH);
    EXPECT_EQ(search->Command(), MSG_SEARCH);
    auto* scroll = harness::Find<BScrollView>(browser, "scroll_list");
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->Target(), List(browser));
    EXPECT_NE(scroll->ScrollBar(B_VERTICAL), nullptr);
    EXPECT_EQ(scroll->ScrollBar(B_HORIZONTAL), nullptr);

    struct Button {
        const char* name;
        const char* label;
        BRect frame;
        uint32 command;
    };
    const Button buttons[] = {
        {"Add", "Dodaj", BRect(5, 305, 45, 330), MSG_ADD_ENTRY},
        {"Delete", "Usuń", BRect(50, 305, 90, 330), MSG_REMOVE_ENTRY},
        {"Edit", "Edytuj", BRect(95, 305, 135, 330), MSG_EDIT_ENTRY},
        {"DoFaktury", "Do faktury >>", BRect(15, 335, 140, 360), MSG_TO_INVOICE},
    };
    for (const Button& expected : buttons) {
        SCOPED_TRACE(expected.name);
        auto* button = harness::Find<BButton>(browser, expected.name);
        ASSERT_NE(button, nullptr);
        EXPECT_STREQ(button->Label(), expected.label);
        EXPECT_EQ(button->Frame(), expected.frame);
        EXPECT_EQ(button->Command(), expected.command);
    }

    BWindow* contractors = OpenContractors();
    ASSERT_NE(contractors, nullptr);
    EXPECT_EQ(contractors->Frame(), BRect(20, 265, 160, 625));
}

// Byte order of UTF-8: digits, upper case, lower case, then every letter with a diacritic.
TEST_F(DataBaseWindowTest, AFreshBrowserListsEveryEntrySortedWithNothingSelected) {
    for (const char* name : {"papier", "Łopata", "Zszywacz", "Papier", "ćwiek", "10 gwoździ",
                             "Ołówek", "zeszyt", "Śruba", "Papier"})
        AddGoods({name, "1,00", "szt.", "22"});
    BWindow* browser = OpenGoods();
    ASSERT_NE(browser, nullptr);
    const std::vector<std::string> expected = {"10 gwoździ", "Ołówek", "Papier", "Papier",
                                               "Zszywacz",   "papier", "zeszyt", "ćwiek",
                                               "Łopata",     "Śruba"};
    EXPECT_EQ(ShownNames(browser), expected);
    EXPECT_EQ(harness::Selection(List(browser)), -1);
    EXPECT_EQ(harness::Text(Search(browser)), kSearchPrompt);

    // Each row is the entry's whole display text.
    std::vector<std::string> names;
    {
        DataGuard guard(App()->dataLock);
        for (int i = 0; i < App()->towary.count; ++i)
            names.push_back(App()->towary.entries[i]->GetName().data);
    }
    for (const std::string& text : harness::ListTexts(List(browser)))
        EXPECT_NE(std::find(names.begin(), names.end(), text), names.end()) << text;

    // Contractors the same way, by name, then town and address.
    AddContractor({"Bogdan", "Łódź", "ul. Długa 5"});
    AddContractor({"Anna", "Kraków", "ul. Krótka 1"});
    AddContractor({"Bogdan", "Gdańsk", "ul. Morska 2"});
    BWindow* contractors = OpenContractors();
    ASSERT_NE(contractors, nullptr);
    EXPECT_EQ(harness::ListTexts(List(contractors)),
              (std::vector<std::string>{"Anna          (Kraków, ul. Krótka 1)",
                                        "Bogdan          (Gdańsk, ul. Morska 2)",
                                        "Bogdan          (Łódź, ul. Długa 5)"}));
}

TEST_F(DataBaseWindowTest, EveryKeystrokeNarrowsTheList) {
    for (const GoodsValues& v :
         std::initializer_list<GoodsValues>{{"Papier A4", "12,50", "ryza", "22"},
                                            {"Papier A3", "20,00", "ryza", "22"},
                                            {"Papa dachowa", "80,00", "rolka", "7"},
                                            {"Taśma", "3,00", "szt.", "22"},
                                            {"Usługa transportowa", "100,00", "km", "zw"}})
        AddGoods(v);
    BWindow* browser = OpenGoods();
    ASSERT_NE(browser, nullptr);
    BTextControl* search = Search(browser);

    // Typed after the prompt, the phrase is searched for together with it: nothing matches.
    ASSERT_TRUE(harness::Type(search, "p"));
    harness::WaitIdle();
    EXPECT_TRUE(ShownNames(browser).empty());

    ASSERT_TRUE(Retype(search, ""));
    EXPECT_EQ(ShownNames(browser).size(), 5u) << "an empty field shows everything";
    // The search looks at name, unit and VAT rate, ASCII letters in either case.
    struct Step {
        const char* key;
        std::vector<std::string> shown;
    };
    const Step steps[] = {
        {"P", {"Papa dachowa", "Papier A3", "Papier A4", "Usługa transportowa"}},
        {"a", {"Papa dachowa", "Papier A3", "Papier A4"}},
        {"p", {"Papa dachowa", "Papier A3", "Papier A4"}},
        {"i", {"Papier A3", "Papier A4"}},
        {"e", {"Papier A3", "Papier A4"}},
        {"r", {"Papier A3", "Papier A4"}},
        {" ", {"Papier A3", "Papier A4"}},
        {"a", {"Papier A3", "Papier A4"}},
        {"4", {"Papier A4"}},
        {"x", {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(harness::Text(search) + step.key);
        ASSERT_TRUE(harness::TypeKeys(browser, step.key));
        harness::WaitIdle();
        EXPECT_EQ(ShownNames(browser), step.shown);
    }
    // Deleting widens it again, key by key.
    harness::PressKey(browser, harness::key::BackSpace);
    harness::WaitIdle();
    EXPECT_EQ(ShownNames(browser), (std::vector<std::string>{"Papier A4"}));
    harness::PressKey(browser, harness::key::BackSpace);
    harness::WaitIdle();
    EXPECT_EQ(ShownNames(browser), (std::vector<std::string>{"Papier A3", "Papier A4"}));

    // Unit and rate are searched, the price is not.
    struct Phrase {
        const char* text;
        std::vector<std::string> shown;
    };
    const Phrase phrases[] = {
        {"ROLKA", {"Papa dachowa"}},
        {"zw", {"Usługa transportowa"}},
        {"12,50", {}},
        {"Taśma", {"Taśma"}},
        // A letter with a diacritic stands for any such letter in the loose search.
        {"TAŚMA", {"Taśma"}},
    };
    for (const Phrase& phrase : phrases) {
        SCOPED_TRACE(phrase.text);
        ASSERT_TRUE(Retype(search, phrase.text));
        EXPECT_EQ(ShownNames(browser), phrase.shown);
    }
}

TEST_F(DataBaseWindowTest, BlanksAroundThePhraseDoNotCountAndBlanksAloneShowEverything) {
    for (const char* name : {"Klej", "Kreda", "Pinezki"})
        AddGoods({name, "1,00", "szt.", "22"});
    BWindow* browser = OpenGoods();
    ASSERT_NE(browser, nullptr);
    struct Phrase {
        const char* text;
        std::vector<std::string> shown;
    };
    const Phrase phrases[] = {
        {"   ", {"Klej", "Kreda", "Pinezki"}},
        {" ", {"Klej", "Kreda", "Pinezki"}},
        {"  kre  ", {"Kreda"}},
        {"k", {"Klej", "Kreda", "Pinezki"}},
        {"ej ", {"Klej"}},
    };
    for (const Phrase& phrase : phrases) {
        SCOPED_TRACE(std::string("'") + phrase.text + "'");
        ASSERT_TRUE(Retype(Search(browser), phrase.text));
        EXPECT_EQ(ShownNames(browser), phrase.shown);
        EXPECT_EQ(harness::Text(Search(browser)), phrase.text) << "the field keeps the blanks";
    }
}

// Enough entries that the list scrolls: the kept selection is brought into view.
TEST_F(DataBaseWindowTest, TheSelectionStaysWhileItsEntryMatchesAndIsDroppedOtherwise) {
    for (int i = 0; i < 200; ++i) {
        const std::string name = "Artykuł " + std::to_string(1000 + i);
        AddGoods({name.c_str(), "1,00", i % 2 == 0 ? "szt." : "kg", "22"});
    }
    BWindow* browser = OpenGoods();
    ASSERT_NE(browser, nullptr);
    BListView* list = List(browser);
    ASSERT_TRUE(Retype(Search(browser), ""));
    ASSERT_TRUE(harness::ClickListRow(list, 150));
    harness::WaitIdle();
    ASSERT_EQ(SelectedName(browser), "Artykuł 1150");

    auto rowVisible = [list]() {
        const int32 row = harness::Selection(list);
        const BRect bounds = list->Bounds();
        const float top = float(row) * BListView::ItemHeight();
        return row >= 0 && top >= bounds.top && top + BListView::ItemHeight() - 1 <= bounds.bottom;
    };
    struct Phrase {
        const char* text;
        const char* selected; // "" when nothing stays selected
        size_t shown;
    };
    const Phrase phrases[] = {
        {"szt", "Artykuł 1150", 100}, // every second entry; the selected one among them
        {"11", "Artykuł 1150", 101},  // 1011, 1100 to 1199
        {"115", "Artykuł 1150", 11},
        {"1150", "Artykuł 1150", 1},
        {"1151", "", 1}, // filtered out: gone
        {"11", "", 101}, // and not back when it matches again
    };
    for (const Phrase& phrase : phrases) {
        SCOPED_TRACE(phrase.text);
        ASSERT_TRUE(Retype(Search(browser), phrase.text));
        EXPECT_EQ(ShownNames(browser).size(), phrase.shown);
        EXPECT_EQ(SelectedName(browser), phrase.selected);
        if (*phrase.selected != '\0') {
            EXPECT_TRUE(rowVisible()) << "row " << harness::Selection(list);
        }
    }
}

TEST_F(DataBaseWindowTest, DodajAddsAGoodsEntryAtOnceAndItsDialogWritesBackOnTheCloseBox) {
    AddGoods({"Klej", "4,00", "szt.", "22"});
    BWindow* browser = OpenGoods();
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(Press(browser, "Add"));

    Towar* added = nullptr;
    {
        DataGuard guard(App()->dataLock);
        ASSERT_EQ(App()->towary.count, 2);
        added = dynamic_cast<Towar*>(App()->towary.entries[1]);
        ASSERT_NE(added, nullptr);
        EXPECT_STREQ(added->GetName().data,
                     "Nowy towar                              (cena netto: 0,00 zł, VAT: 22, j.m: "
                     "szt.)");
    }
    BWindow* dialog = harness::FindWindow(kGoodsDialog);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(harness::Text(Field(dialog, "Nazwa")), "Nowy towar");
    ASSERT_TRUE(Retype(Field(dialog, "Nazwa"), "Kreda"));
    ASSERT_TRUE(harness::CloseBox(dialog));
    harness::WaitIdle();
    EXPECT_EQ(harness::FindWindow(kGoodsDialog), nullptr);
    {
        DataGuard guard(App()->dataLock);
        EXPECT_STREQ(added->name.data, "Kreda");
    }
    ASSERT_TRUE(harness::Activate(browser));
    harness::WaitIdle();
    EXPECT_EQ(ShownNames(browser), (std::vector<std::string>{"Klej", "Kreda"}));
}

TEST_F(DataBaseWindowTest, DodajAddsAContractorThatKeepsItsDefaultsWhenTheDialogIsClosedByTheBox) {
    BWindow* browser = OpenContractors();
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(Press(browser, "Add"));
    BWindow* dialog = harness::FindWindow(kContractorDialog);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(harness::Text(Field(dialog, "Nazwa")), "Nowy kontrahent");
    ASSERT_TRUE(Retype(Field(dialog, "Nazwa"), "Firma Kowalski"));
    ASSERT_TRUE(harness::CloseBox(dialog));
    harness::WaitIdle();
    {
        DataGuard guard(App()->dataLock);
        ASSERT_EQ(App()->kontrahenci.count, 1);
        EXPECT_STREQ(App()->kontrahenci.entries[0]->GetName().data,
                     "Nowy kontrahent          (, )");
    }
    ASSERT_TRUE(harness::Activate(browser));
    harness::WaitIdle();
    EXPECT_EQ(harness::ListTexts(List(browser)),
              (std::vector<std::string>{"Nowy kontrahent          (, )"}));
}

TEST_F(DataBaseWindowTest, CommandsThatNeedASelectedRowDoNothingWithoutOne) {
    AddGoods({"Klej", "4,00", "szt.", "22"});
    AddGoods({"Kreda", "2,00", "szt.", "22"});
    BWindow* browser = OpenGoods();
    ASSERT_NE(browser, nullptr);
    const size_t windows = harness::Windows().size();
    for (const char* button : {"Delete", "Edit", "DoFaktury"}) {
        SCOPED_TRACE(button);
        ASSERT_TRUE(Press(browser, button));
        EXPECT_EQ(harness::Windows().size(), windows);
        EXPECT_EQ(ShownNames(browser), (std::vector<std::string>{"Klej", "Kreda"}));
        DataGuard guard(App()->dataLock);
        EXPECT_EQ(App()->towary.count, 2);
        EXPECT_EQ(App()->usuniete.count, 0);
    }
}

// A removed entry cannot be brought back: "Usuń" asks first. "Anuluj", Escape, or the
// question closed keep the entry; "Usuń" removes it and drops the selection.
TEST_F(DataBaseWindowTest, UsunAsksFirstAndRemovesTheSelectedEntryOnlyWhenConfirmed) {
    Towar* klej = AddGoods({"Klej", "4,00", "szt.", "22"});
    Towar* kreda = AddGoods({"Kreda", "2,00", "szt.", "22"});
    Towar* pinezki = AddGoods({"Pinezki", "3,00", "op.", "22"});
    BWindow* browser = OpenGoods();
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(harness::ClickListRow(List(browser), 0));
    harness::WaitIdle();

    const std::function<bool(BAlert*)> backOuts[] = {
        [](BAlert* alert) { return harness::PressButton(alert, "Anuluj"); },
        [](BAlert* alert) { return harness::PressKey(alert, harness::key::Escape); },
        [](BAlert* alert) { return harness::CloseBox(alert); },
    };
    for (const auto& backOut : backOuts) {
        ASSERT_TRUE(Press(browser, "Delete"));
        BAlert* question = harness::FindAlert("Usuń");
        ASSERT_NE(question, nullptr);
        EXPECT_STREQ(question->Text(), "Usunąć „Klej (cena netto: 4,00 zł, VAT: 22, j.m: szt.)”?");
        ASSERT_EQ(question->CountButtons(), 2);
        ASSERT_TRUE(backOut(question));
        harness::WaitIdle();
        EXPECT_EQ(harness::FindAlert("Usuń"), nullptr);
        EXPECT_EQ(ShownNames(browser), (std::vector<std::string>{"Klej", "Kreda", "Pinezki"}));
        EXPECT_EQ(SelectedName(browser), "Klej");
        DataGuard guard(App()->dataLock);
        EXPECT_EQ(App()->towary.count, 3);
        EXPECT_EQ(App()->usuniete.count, 0);
    }

    ASSERT_TRUE(RemoveSelected(browser));
    EXPECT_EQ(ShownNames(browser), (std::vector<std::string>{"Kreda", "Pinezki"}));
    EXPECT_EQ(harness::Selection(List(browser)), -1);
    {
        DataGuard guard(App()->dataLock);
        EXPECT_EQ(App()->towary.GetIndex(klej), -1);
        EXPECT_EQ(App()->usuniete.GetIndex(klej), 0) << "kept alive for windows that show it";
        // The last entry moved into the freed slot.
        EXPECT_EQ(App()->towary.GetIndex(pinezki), 0);
        EXPECT_EQ(App()->towary.GetIndex(kreda), 1);
    }
    // Without a selection a second press asks nothing and removes nothing.
    ASSERT_TRUE(Press(browser, "Delete"));
    EXPECT_EQ(harness::FindAlert("Usuń"), nullptr);
    DataGuard guard(App()->dataLock);
    EXPECT_EQ(App()->towary.count, 2);
}

// An entry removed by another window while the question is up is not removed twice.
TEST_F(DataBaseWindowTest, AnEntryRemovedWhileTheQuestionIsUpIsLeftAlone) {
    Towar* klej = AddGoods({"Klej", "4,00", "szt.", "22"});
    AddGoods({"Kreda", "2,00", "szt.", "22"});
    BWindow* browser = OpenGoods();
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(harness::ClickListRow(List(browser), 0));
    ASSERT_TRUE(Press(browser, "Delete"));
    BAlert* question = harness::FindAlert("Usuń");
    ASSERT_NE(question, nullptr);
    {
        DataGuard guard(App()->dataLock);
        App()->towary.Remove(klej);
    }
    ASSERT_TRUE(harness::PressButton(question, "Usuń") && harness::WaitIdle());
    DataGuard guard(App()->dataLock);
    EXPECT_EQ(App()->towary.count, 1);
    EXPECT_EQ(App()->usuniete.count, 1);
}

TEST_F(DataBaseWindowTest, EdytujOpensAFurtherDialogOnTheSelectedEntryAtEachPress) {
    AddGoods({"Klej", "4,00", "szt.", "22"});
    AddGoods({"Kreda", "2,00", "szt.", "22"});
    BWindow* browser = OpenGoods();
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(harness::ClickListRow(List(browser), 1));
    harness::WaitIdle();
    for (int press = 1; press <= 2; ++press) {
        ASSERT_TRUE(harness::Activate(browser));
        ASSERT_TRUE(Press(browser, "Edit"));
        ASSERT_EQ(CountWindows(kGoodsDialog), press);
        EXPECT_EQ(harness::Text(Field(harness::FindWindow(kGoodsDialog, press - 1), "Nazwa")),
                  "Kreda");
    }
    // What a dialog writes back shows once the browser is active again.
    BWindow* dialog = harness::FindWindow(kGoodsDialog, 0);
    ASSERT_TRUE(Retype(Field(dialog, "Nazwa"), "Ajerkoniak"));
    ASSERT_TRUE(Press(dialog, "OK"));
    EXPECT_EQ(CountWindows(kGoodsDialog), 1);
    ASSERT_TRUE(harness::Activate(browser));
    harness::WaitIdle();
    EXPECT_EQ(ShownNames(browser), (std::vector<std::string>{"Ajerkoniak", "Klej"}));
    EXPECT_EQ(SelectedName(browser), "Ajerkoniak") << "the edited entry stays selected";
}

// The list follows the window; the first three buttons keep their distance to the bottom
// left corner, "Do faktury >>" to the bottom right one.
TEST_F(DataBaseWindowTest, ResizedWithinItsLimitsTheListGrowsAndTheButtonsStayAnchored) {
    BWindow* browser = OpenGoods();
    ASSERT_NE(browser, nullptr);
    auto* scroll = harness::FindView(browser, "scroll_list");
    const BRect start = browser->Bounds();
    const BRect scrollStart = harness::Frame(scroll);
    std::vector<BRect> buttonsStart;
    const char* const buttons[] = {"Add", "Delete", "Edit", "DoFaktury"};
    for (const char* name : buttons)
        buttonsStart.push_back(harness::Frame(harness::FindView(browser, name)));

    // Sizes in pixels as the window manager asks for them; the limits hold Bounds().
    struct Size {
        int width, height;
    };
    const Size sizes[] = {{400, 500}, {100, 150}, {900, 900}, {131, 201}, {701, 701}, {141, 361}};
    for (const Size& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        ASSERT_TRUE(harness::ResizeByUser(browser, size.width, size.height));
        harness::WaitIdle();
        const BRect bounds = browser->Bounds();
        EXPECT_EQ(bounds.Width(), std::clamp(float(size.width - 1), 130.0f, 700.0f));
        EXPECT_EQ(bounds.Height(), std::clamp(float(size.height - 1), 200.0f, 700.0f));
        const float dw = bounds.Width() - start.Width();
        const float dh = bounds.Height() - start.Height();
        const BRect scrollNow = harness::Frame(scroll);
        EXPECT_EQ(scrollNow.Width(), scrollStart.Width() + dw);
        EXPECT_EQ(scrollNow.Height(), scrollStart.Height() + dh);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(buttons[i]);
            const BRect now = harness::Frame(harness::FindView(browser, buttons[i]));
            EXPECT_EQ(now.top, buttonsStart[size_t(i)].top + dh);
            EXPECT_EQ(now.left, buttonsStart[size_t(i)].left + (i == 3 ? dw : 0));
        }
    }
}

// The click that activates a browser selects exactly the line under it: with nothing changed
// meanwhile, the list is not made anew (the very rows stay), so no highlighted row jumps; with
// an entry added meanwhile, the list is made anew and the clicked entry is the one selected.
TEST_F(DataBaseWindowTest, AClickOnAnInactiveBrowserSelectsExactlyThatLine) {
    for (const char* name : {"Klej", "Kreda", "Pinezki", "Spinacze", "Zszywacz"})
        AddGoods({name, "1,00", "szt.", "22"});
    BWindow* browser = OpenGoods();
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(harness::ClickListRow(List(browser), 0) && harness::WaitIdle());
    auto rows = [&] {
        std::vector<BListItem*> items;
        for (int32 i = 0; i < List(browser)->CountItems(); ++i)
            items.push_back(List(browser)->ItemAt(i));
        return items;
    };

    const std::vector<BListItem*> before = rows();
    ASSERT_TRUE(harness::Activate(program.Launcher()) && harness::WaitIdle());
    ASSERT_TRUE(harness::ClickListRow(List(browser), 3) && harness::Activate(browser));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(harness::Selection(List(browser)), 3);
    EXPECT_EQ(SelectedName(browser), "Spinacze");
    EXPECT_EQ(rows(), before) << "the list was made anew";

    ASSERT_TRUE(harness::Activate(program.Launcher()) && harness::WaitIdle());
    AddGoods({"Atrament", "1,00", "szt.", "22"});
    ASSERT_TRUE(harness::ClickListRow(List(browser), 1) && harness::Activate(browser));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(ShownNames(browser), (std::vector<std::string>{"Atrament", "Klej", "Kreda", "Pinezki",
                                                             "Spinacze", "Zszywacz"}));
    EXPECT_EQ(SelectedName(browser), "Kreda") << "the entry that was under the click";
}

TEST_F(DataBaseWindowTest, ASecondRequestReplacesTheBrowserByAFreshOne) {
    AddGoods({"Klej", "4,00", "szt.", "22"});
    AddGoods({"Kreda", "2,00", "szt.", "22"});
    BWindow* first = OpenGoods();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(Retype(Search(first), "kr"));
    ASSERT_EQ(ShownNames(first), (std::vector<std::string>{"Kreda"}));

    BWindow* second = OpenGoods();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(CountWindows(kGoodsTitle), 1) << "the old browser closed";
    EXPECT_EQ(second->Frame(), BRect(20, 265, 160, 625));
    EXPECT_EQ(harness::Text(Search(second)), kSearchPrompt);
    EXPECT_EQ(ShownNames(second), (std::vector<std::string>{"Klej", "Kreda"}));
    BWindow* contractors = OpenContractors();
    {
        DataGuard guard(App()->dataLock);
        EXPECT_EQ(static_cast<BWindow*>(App()->towaryWindow), second);
        EXPECT_EQ(static_cast<BWindow*>(App()->kontrahenciWindow), contractors);
    }

    // Closed by its close box, a browser clears only its own reference.
    ASSERT_TRUE(harness::CloseBox(second));
    harness::WaitIdle();
    EXPECT_EQ(CountWindows(kGoodsTitle), 0);
    DataGuard guard(App()->dataLock);
    EXPECT_EQ(App()->towaryWindow, nullptr);
    EXPECT_EQ(static_cast<BWindow*>(App()->kontrahenciWindow), contractors);
}

// An entry added elsewhere (an invoice that fed the store) shows at the next activation.
TEST_F(DataBaseWindowTest, ActivationPicksUpWhatOtherWindowsChanged) {
    AddGoods({"Klej", "4,00", "szt.", "22"});
    BWindow* browser = OpenGoods();
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(harness::Activate(program.Launcher()));
    harness::WaitIdle();
    Towar invoiced;
    invoiced.name = "Atrament";
    invoiced.unit = "szt.";
    invoiced.vatRateText = "22";
    App()->DodajTowarDoBazy(invoiced);
    EXPECT_EQ(ShownNames(browser), (std::vector<std::string>{"Klej"})) << "not yet active";
    ASSERT_TRUE(harness::Activate(browser));
    harness::WaitIdle();
    EXPECT_EQ(ShownNames(browser), (std::vector<std::string>{"Atrament", "Klej"}));
}

// Rows are ordered by their first eight bytes first; texts shorter than that, exactly that
// long, or sharing those bytes and going on must still come in strcmp order. Goods and
// contractors always show long texts, postal codes show the code alone, so a browser over
// the postal-code store (which the program never opens) shows them.
TEST_F(DataBaseWindowTest, ShortTextsAndTextsOfEightBytesSortAsStrcmpDoes) {
    const char* const codes[] = {
        "Abcdefgh", "Abcdefgh5", "Abcdefg",     "Abcdefgh",  "Abcdefgi", "Abcdefgh",
        "Abcdefg",  "Abcdefgh0", "Abcdefghh",   "Abcdefgha", "",         "A",
        "Ab",       "Abcdefgh5", "Łódź-Bałuty", "Łódź",      "Łód",      "Abcdefg\xc5\x82"};
    {
        DataGuard guard(App()->dataLock);
        for (const char* code : codes)
            App()->kodyPocztowe.Add(new KodPocztowy(KLString(code), KLString("")));
    }
    auto* browser = new DataBaseWindow(&App()->kodyPocztowe);
    browser->Show();
    harness::WaitIdle();
    std::vector<std::string> expected(std::begin(codes), std::end(codes));
    std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
        return std::strcmp(a.c_str(), b.c_str()) < 0;
    });
    EXPECT_EQ(harness::ListTexts(browser->list), expected);
    ASSERT_TRUE(harness::CloseBox(browser));
    harness::WaitIdle();
}

// "Wyjście" with both dialogs open: each closes by its own rule (the goods dialog applies its
// edits, the contractor dialog discards them), after the launcher's save has run, and the
// files hold what the dialogs did.
TEST_F(DataBaseWindowTest, DialogsOpenAtWyjscieCloseByTheirRulesAndTheFilesShowIt) {
    Towar* klej = AddGoods({"Klej", "4,00", "szt.", "22"});
    Osoba* firma = AddContractor({"Firma", "Gdańsk", "ul. Morska 2"});
    struct Open {
        BWindow* dialog;
        const char* typed;
    };
    const Open open[] = {{klej->GetEditWindow(), "Klej biurowy"},
                         {firma->GetEditWindow(), "Firma po zmianie"}};
    for (const Open& o : open) {
        ASSERT_NE(o.dialog, nullptr);
        o.dialog->Show();
        harness::WaitIdle();
        ASSERT_TRUE(Retype(Field(o.dialog, "Nazwa"), o.typed));
    }
    ASSERT_TRUE(harness::Click(harness::FindView(program.Launcher(), "wyjscie")));
    program.WaitEnded();

    EXPECT_EQ(ReadFile(".kalmeno/towary.dat"),
              DataFile("DB_T", 1, Word(1) + GoodsRecord("Klej biurowy", "4,00", "szt.", "22")));
    const std::string contractors = ReadFile(".kalmeno/kontrahenci.dat");
    EXPECT_NE(contractors.find(Item("oNaz", "Firma")), std::string::npos);
    EXPECT_EQ(contractors.find("Firma po zmianie"), std::string::npos);
}

// A store large enough that the browser names, orders and searches it in parts side by side
// and narrows a lengthened phrase from what the shorter one found: the rows are still in the
// order of MyItemCompare and each search shows what a walk over the store would. The names
// share long beginnings (longer than eight bytes, exactly eight, a Polish letter inside), so
// most comparisons are decided late.
TEST_F(DataBaseWindowTest, ALargeStoreIsListedAndSearchedAsASmallOneIs) {
    const char* const beginnings[] = {"Artykuł ",  "Artykuł",    "Artykul ", "Abcdefgh", "Abcdefg",
                                      "Papier A4", "Papier A40", "papier",   "Ąbc",      "Łopata ",
                                      "10",        "1",          ""};
    std::mt19937 random(7);
    std::vector<Towar*> goods;
    for (int i = 0; i < 3 * 4096 + 123; ++i) {
        std::string name = beginnings[random() % std::size(beginnings)];
        for (unsigned digits = random() % 4; digits > 0; --digits)
            name += char('0' + random() % 10);
        goods.push_back(AddGoods({name.c_str(), i % 3 == 0 ? "1,00" : "12,50",
                                  i % 5 == 0 ? "kg" : "szt.", i % 7 == 0 ? "zw" : "22"}));
    }
    BWindow* browser = OpenGoods();
    ASSERT_NE(browser, nullptr);
    BTextControl* search = Search(browser);

    // The rows as the list's own comparison orders them (equal texts in store order), each
    // with its entry; a search keeps those whose entry contains the phrase.
    std::vector<std::unique_ptr<MyItem>> items;
    auto expectedFor = [&](const char* phrase) {
        items.clear();
        DataGuard guard(App()->dataLock);
        KLString what(phrase);
        what.Trim();
        for (int i = 0; i < App()->towary.count; ++i) {
            DatabaseEntry* entry = App()->towary.entries[i];
            if (what.length == 0 || entry->ContainsString(what))
                items.push_back(std::make_unique<MyItem>(entry->GetName().data, entry));
        }
        std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
            const BListItem* first = a.get();
            const BListItem* second = b.get();
            return MyItemCompare(&first, &second) < 0;
        });
        std::vector<std::string> texts;
        for (const auto& item : items)
            texts.push_back(item->Text());
        return texts;
    };
    EXPECT_EQ(harness::ListTexts(List(browser)), expectedFor(""));

    // Lengthened key by key, shortened, changed in the middle, with a Polish letter.
    ASSERT_TRUE(Retype(search, ""));
    for (const char* phrase :
         {"a", "ar", "art", "arty", "artykuł 1", "artykuł 12", "artykuł 1", "rtykuł 1", "1", "",
          "kg", "ą", "łopata", "papier a4", "papier a40", "zw", "zwx"}) {
        SCOPED_TRACE(std::string("'") + phrase + "'");
        ASSERT_TRUE(Retype(search, phrase));
        EXPECT_EQ(harness::ListTexts(List(browser)), expectedFor(phrase));
    }

    // An entry another window adds while a phrase is shown counts at the next keystroke,
    // although the phrase only grows.
    ASSERT_TRUE(Retype(search, "artykuł"));
    Towar invoiced;
    invoiced.name = "Artykuł nowy z faktury";
    invoiced.unit = "szt.";
    invoiced.vatRateText = "22";
    App()->DodajTowarDoBazy(invoiced);
    ASSERT_TRUE(harness::TypeKeys(browser, " "));
    ASSERT_TRUE(harness::TypeKeys(browser, "n"));
    harness::WaitIdle();
    const std::vector<std::string> shown = harness::ListTexts(List(browser));
    EXPECT_EQ(shown, expectedFor("artykuł n"));
    EXPECT_EQ(ShownNames(browser), (std::vector<std::string>{"Artykuł nowy z faktury"}));

    // A row far down stays selected, and in view, while a phrase keeps it.
    ASSERT_TRUE(Retype(search, ""));
    const int32 row = int32(goods.size() * 3 / 4);
    ASSERT_TRUE(harness::ClickListRow(List(browser), row));
    harness::WaitIdle();
    const std::string selected = harness::ListTexts(List(browser))[size_t(row)];
    const std::string tail = selected.substr(0, selected.find("          "));
    ASSERT_TRUE(Retype(search, tail));
    const int32 now = harness::Selection(List(browser));
    ASSERT_GE(now, 0);
    EXPECT_EQ(harness::ListTexts(List(browser))[size_t(now)], selected);
    const BRect bounds = List(browser)->Bounds();
    EXPECT_GE(float(now) * BListView::ItemHeight(), bounds.top);
    EXPECT_LE(float(now + 1) * BListView::ItemHeight() - 1, bounds.bottom);
}

// --- Handing entries to the invoice window. ---

class DoFakturyTest : public StoreWindowsTest {
protected:
    // "Nowa faktura" in the launcher; the new invoice window.
    FakturaWnd* OpenInvoice() {
        const int open = CountWindows("Faktura");
        if (!Press(program.Launcher(), "nowafaktura"))
            return nullptr;
        return dynamic_cast<FakturaWnd*>(harness::FindWindow("Faktura", open));
    }

    // The names of the invoice's lines, read once everything is idle.
    static std::vector<std::string> Lines(FakturaWnd* invoice) {
        std::vector<std::string> names;
        const Faktura& faktura = invoice->form->invoice;
        for (int i = 0; i < faktura.lineCount; ++i)
            names.push_back(faktura.lines[i]->name.data);
        return names;
    }

    static bool Pick(BWindow* browser, int32 row) {
        return harness::Activate(browser) && harness::ClickListRow(List(browser), row) &&
               harness::WaitIdle();
    }
};

// "nr" is the entry's position in the store, whatever its row in the sorted, filtered list.
TEST_F(DoFakturyTest, GoodsGoToTheInvoiceActivatedLastAsItsNewLines) {
    AddGoods({"Zszywacz", "15,00", "szt.", "22"});
    AddGoods({"Atrament", "8,00", "szt.", "22"});
    AddGoods({"Klej", "4,00", "szt.", "22"});
    FakturaWnd* first = OpenInvoice();
    FakturaWnd* second = OpenInvoice();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // One after the other, as a user activates them.
    ASSERT_TRUE(harness::Activate(first));
    harness::WaitIdle();
    ASSERT_TRUE(harness::Activate(second));
    harness::WaitIdle();

    BWindow* browser = OpenGoods();
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(Pick(browser, 0));
    ASSERT_EQ(SelectedName(browser), "Atrament");
    ASSERT_TRUE(Press(browser, "DoFaktury"));
    ASSERT_TRUE(Press(browser, "DoFaktury")) << "the selection stays for a second line";
    EXPECT_EQ(Lines(second), (std::vector<std::string>{"Atrament", "Atrament"}));
    EXPECT_TRUE(Lines(first).empty());

    ASSERT_TRUE(Retype(Search(browser), "kl"));
    ASSERT_TRUE(Pick(browser, 0));
    ASSERT_EQ(SelectedName(browser), "Klej");
    ASSERT_TRUE(harness::Activate(first));
    harness::WaitIdle();
    ASSERT_TRUE(harness::Activate(browser));
    ASSERT_TRUE(Press(browser, "DoFaktury"));
    EXPECT_EQ(Lines(first), (std::vector<std::string>{"Klej"}));
    EXPECT_EQ(Lines(second).size(), 2u);

    // Once the current invoice window has closed, there is nowhere to send to. (It holds a
    // line not saved: closing asks, and the change is given up.)
    ASSERT_TRUE(harness::PickMenuItem(first, {"Plik", "Zamknij"}));
    harness::WaitIdle();
    ASSERT_TRUE(harness::PressButton(harness::FindAlert("Kalmeno"), "Nie zapisuj"));
    harness::WaitIdle();
    ASSERT_TRUE(harness::Activate(browser));
    ASSERT_TRUE(Press(browser, "DoFaktury"));
    EXPECT_EQ(Lines(second).size(), 2u);
    EXPECT_EQ(App()->GetCurrentFaktura(), nullptr);
}

TEST_F(DoFakturyTest, AContractorBecomesTheBuyerOfTheCurrentInvoice) {
    AddContractor({"Zakład Stolarski", "Gdańsk", "ul. Morska 2"});
    AddContractor({"Anna Nowak", "Kraków", "ul. Krótka 1"});
    FakturaWnd* invoice = OpenInvoice();
    ASSERT_NE(invoice, nullptr);
    ASSERT_TRUE(harness::Activate(invoice));
    BWindow* browser = OpenContractors();
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(Pick(browser, 1));
    ASSERT_EQ(SelectedName(browser), "Zakład Stolarski");
    ASSERT_TRUE(Press(browser, "DoFaktury"));
    EXPECT_EQ(harness::Text(invoice->form->nabywcaNazwa), "Zakład Stolarski");
    EXPECT_EQ(harness::Text(invoice->form->nabywcaMiasto), "Gdańsk");
    EXPECT_TRUE(Lines(invoice).empty()) << "a contractor is no goods line";
}

// The "Z bazy..." buttons of the invoice form open the browsers of the registry.
TEST_F(DoFakturyTest, TheInvoiceFormsZBazyButtonsOpenTheBrowsers) {
    FakturaWnd* invoice = OpenInvoice();
    ASSERT_NE(invoice, nullptr);
    ASSERT_TRUE(harness::Click(invoice->form->database));
    harness::WaitIdle();
    EXPECT_EQ(CountWindows(kGoodsTitle), 1);
    ASSERT_TRUE(harness::Click(invoice->form->bazaKontrahentow));
    harness::WaitIdle();
    EXPECT_EQ(CountWindows(kContractorsTitle), 1);
    DataGuard guard(App()->dataLock);
    EXPECT_NE(App()->towaryWindow, nullptr);
    EXPECT_NE(App()->kontrahenciWindow, nullptr);
}

// Removed by another window after it was picked, the entry is no longer in the store: nothing
// is sent rather than another entry's position.
TEST_F(DoFakturyTest, AnEntryRemovedMeanwhileIsNotSent) {
    Towar* klej = AddGoods({"Klej", "4,00", "szt.", "22"});
    AddGoods({"Kreda", "2,00", "szt.", "22"});
    FakturaWnd* invoice = OpenInvoice();
    ASSERT_NE(invoice, nullptr);
    ASSERT_TRUE(harness::Activate(invoice));
    BWindow* browser = OpenGoods();
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(Pick(browser, 0));
    {
        DataGuard guard(App()->dataLock);
        App()->towary.Remove(klej);
    }
    ASSERT_TRUE(Press(browser, "DoFaktury"));
    EXPECT_TRUE(Lines(invoice).empty());
}

} // namespace
