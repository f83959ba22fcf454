// A closed window gives back what it took: opening and closing many dialogs must leave the
// process's resident memory where it was after the first few.

#include "tests/harness/Harness.h"

#include "platform/BButton.h"
#include "platform/BCheckBox.h"
#include "platform/BListView.h"
#include "platform/BMenu.h"
#include "platform/BMenuBar.h"
#include "platform/BMenuItem.h"
#include "platform/BScrollView.h"
#include "platform/BStringItem.h"
#include "platform/BTextControl.h"
#include "platform/BView.h"
#include "platform/BWindow.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// Resident set size of this process in bytes, as the kernel counts it.
long ResidentBytes() {
    long pages = 0, resident = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr)
        return -1;
    const int read = std::fscanf(statm, "%ld %ld", &pages, &resident);
    std::fclose(statm);
    return read == 2 ? resident * sysconf(_SC_PAGESIZE) : -1;
}

class DrawnLabel : public BView {
public:
    DrawnLabel() : BView(BRect(10, 210, 280, 230), "opis", B_FOLLOW_NONE, B_WILL_DRAW) {}
    void Draw(BRect) override {
        MovePenTo(2, 14);
        DrawString("Ustawienia programu: zażółć gęślą jaźń");
        StrokeLine(BPoint(0, 18), BPoint(260, 18));
    }
};

// Shaped like the configuration dialog: a menu, fields, a check box, a list, buttons and a
// drawn label, typed into once while open.
class Dialog : public BWindow {
public:
    explicit Dialog(int index)
        : BWindow(BRect(100, 100, 400, 380), ("Konfiguracja " + std::to_string(index)).c_str(),
                  B_TITLED_WINDOW, B_NOT_RESIZABLE) {
        auto* bar = new BMenuBar(BRect(0, 0, 300, 18), "menu");
        auto* menu = new BMenu("Plik");
        menu->AddItem(new BMenuItem("Zamknij", new BMessage(B_QUIT_REQUESTED), 'W'));
        bar->AddItem(menu);
        AddChild(bar);
        field = new BTextControl(BRect(10, 25, 280, 45), "nazwa", "Nazwa:", "Firma", nullptr);
        AddChild(field);
        AddChild(new BTextControl(BRect(10, 50, 280, 70), "nip", "NIP:", "", nullptr));
        AddChild(new BCheckBox(BRect(10, 75, 280, 95), "kody", "Kody pocztowe", nullptr));
        list = new BListView(BRect(10, 100, 260, 200), "lista");
        for (int i = 0; i < 20; ++i)
            list->AddItem(new BStringItem(("Pozycja " + std::to_string(i)).c_str()));
        AddChild(new BScrollView("przewijanie", list, B_FOLLOW_NONE, 0, false, true));
        AddChild(new DrawnLabel());
        AddChild(new BButton(BRect(10, 240, 100, 260), "ok", "OK", new BMessage(B_QUIT_REQUESTED)));
        AddChild(new BButton(BRect(110, 240, 200, 260), "anuluj", "Anuluj", nullptr));
    }
    ~Dialog() override {
        for (int32 i = list->CountItems() - 1; i >= 0; --i)
            delete list->ItemAt(i);
    }

    BTextControl* field;
    BListView* list;
};

void OpenTypeAndClose(int index) {
    auto* dialog = new Dialog(index);
    dialog->Show();
    ASSERT_TRUE(harness::WaitIdle());
    ASSERT_TRUE(harness::Type(dialog->field, "x"));
    ASSERT_TRUE(harness::WaitIdle());
    ASSERT_TRUE(harness::CloseBox(dialog));
    ASSERT_TRUE(harness::WaitIdle());
    ASSERT_EQ(harness::Windows().size(), 0u);
}

// The first windows fill caches that stay (fonts, FLTK's tables, the allocator's arenas);
// after them, a thousand more must not grow the process by more than a few pages.
TEST(WindowMemoryTest, AThousandWindowsOpenedAndClosedLeaveResidentMemoryFlat) {
    harness::StartApplication();
    constexpr int kWarmUp = 50;
    constexpr int kCycles = 1000;
    constexpr long kAllowedGrowth = 100 * 1024;
    for (int i = 0; i < kWarmUp; ++i)
        ASSERT_NO_FATAL_FAILURE(OpenTypeAndClose(i));
    const long before = ResidentBytes();
    ASSERT_GT(before, 0);
    for (int i = 0; i < kCycles; ++i)
        ASSERT_NO_FATAL_FAILURE(OpenTypeAndClose(kWarmUp + i));
    const long after = ResidentBytes();
    std::printf("resident: %ld kB after %d windows, %ld kB after %d more (%+.2f kB a window)\n",
                before / 1024, kWarmUp, after / 1024, kCycles,
                double(after - before) / 1024.0 / kCycles);
    EXPECT_LT(after - before, kAllowedGrowth);
}

} // namespace
