// The launcher, the window registry of the application object, and the About box.

#include "tests/windows/KalmenoRun.h"

#include "core/CommandCodes.h"
#include "editor/FakturaWnd.h"
#include "platform/BButton.h"
#include "windows/AboutView.h"
#include "windows/AboutWnd.h"

#include <cctype>

namespace {

// Members are built in declaration order, so the scratch directory is already the working
// directory when the program starts and creates its files. Destruction runs the other way round:
// the program is closed and its thread joined before the directory is removed. Swapping the two
// members would break both.
class LauncherTest : public ::testing::Test {
protected:
    ScratchWorkingDirectory directory;
    KalmenoRun program;
};

// The six of the three groups keep their places; the sales register and the backup are a
// group of their own under them.
TEST_F(LauncherTest, EightButtonsInFourGroupsOnTheGreyBackground) {
    BWindow* launcher = program.Launcher();
    ASSERT_NE(launcher, nullptr);
    BView* widoczek = harness::FindView(launcher, "widoczek");
    ASSERT_NE(widoczek, nullptr);
    EXPECT_EQ(widoczek->Frame(), BRect(0, 0, 140, 230));
    EXPECT_EQ(widoczek->ViewColor(), make_color(210, 210, 210));

    struct Button {
        const char* name;
        const char* label;
        BRect frame;
        uint32 command;
    };
    // The rows follow the order in which the buttons are children of the view, because the loop
    // below pairs buttons[i] with ChildAt(i). Each button is 20 high, with a gap of 5 inside a
    // group and 15 between groups: the first group ends at 45 and the next starts at 60.
    const Button buttons[] = {
        {"nowafaktura", "Nowa faktura", BRect(0, 0, 140, 20), MSG_NEW_INVOICE},
        {"archiwum", "Archiwum faktur", BRect(0, 25, 140, 45), MSG_SHOW_ARCHIVE},
        {"towary", "Towary/Usługi", BRect(0, 60, 140, 80), MSG_SHOW_GOODS},
        {"kontrahenci", "Kontrahenci", BRect(0, 85, 140, 105), MSG_SHOW_CONTRACTORS},
        {"konfiguracja", "Konfiguracja", BRect(0, 120, 140, 140), MSG_SHOW_CONFIG},
        {"wyjscie", "Wyjście", BRect(0, 145, 140, 165), MSG_QUIT},
        {"zestawienie", "Zestawienie sprzedaży", BRect(0, 180, 140, 200), MSG_SHOW_ZESTAWIENIE},
        {"kopia", "Kopia zapasowa…", BRect(0, 205, 140, 225), MSG_SHOW_KOPIA},
    };
    // A wrong count ends the test here, before the loop asks for a child by index.
    ASSERT_EQ(widoczek->CountChildren(), 8);
    for (int i = 0; i < 8; ++i) {
        const Button& expected = buttons[i];
        SCOPED_TRACE(expected.name);
        auto* button = dynamic_cast<BButton*>(widoczek->ChildAt(i));
        ASSERT_NE(button, nullptr);
        EXPECT_STREQ(button->Name(), expected.name);
        EXPECT_STREQ(button->Label(), expected.label);
        EXPECT_EQ(button->Frame(), expected.frame);
        EXPECT_EQ(button->Command(), expected.command);
    }
}

// The store browsers' buttons are tested with the browser, "Nowa faktura" with the invoice
// window. Each "Archiwum faktur" opens one more archive window, each "Konfiguracja" one more
// dialog.
TEST_F(LauncherTest, KonfiguracjaAndArchiwumOpenAFurtherWindowEachTime) {
    BWindow* launcher = program.Launcher();
    for (const char* name : {"archiwum", "konfiguracja"}) {
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(harness::Click(harness::FindView(launcher, name))) << name;
            harness::WaitIdle();
        }
    }
    // The launcher, two archive windows and two configuration dialogs make five. Index 1 in the
    // lookups below asks for the second window with that title, so a click that merely reused the
    // first window would fail.
    ASSERT_EQ(harness::Windows().size(), 5u);
    EXPECT_NE(harness::FindWindow("Archiwum faktur VAT", 1), nullptr);
    EXPECT_NE(harness::FindWindow("Kalmeno 0.6.1 - Konfiguracja", 1), nullptr);
    EXPECT_FALSE(launcher->IsHidden()) << "the launcher stays open";
}

// Gives a distinct pointer that serves as an identity only. An int lies behind it, not a window,
// so it may be stored and compared but never used to reach a member.
DataBaseWindow* Browser(int& slot) {
    return reinterpret_cast<DataBaseWindow*>(&slot);
}

TEST_F(LauncherTest, TheCurrentInvoiceWindowIsTheLastActivatedUntilItCloses) {
    KalmenoApp* app = program.app;
    EXPECT_EQ(app->GetCurrentFaktura(), nullptr);
    // Two invoice windows, whose registry calls are made here directly.
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(harness::Click(harness::FindView(program.Launcher(), "nowafaktura")));
    // Both windows must have opened before they are looked up by index.
    harness::WaitIdle();
    auto* a = dynamic_cast<FakturaWnd*>(harness::FindWindow("Faktura", 0));
    auto* b = dynamic_cast<FakturaWnd*>(harness::FindWindow("Faktura", 1));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);

    app->MakeFakturaActive(a);
    app->MakeFakturaActive(b);
    EXPECT_EQ(app->GetCurrentFaktura(), b);
    // Deactivating a window that is not the current one must leave the current one alone, so B
    // survives this call.
    app->MakeFakturaInactive(a);
    EXPECT_EQ(app->GetCurrentFaktura(), b) << "A was not current";
    // Clearing the current window does not fall back to one activated earlier; A has to be
    // activated again to become current.
    app->MakeFakturaInactive(b);
    EXPECT_EQ(app->GetCurrentFaktura(), nullptr) << "A is open but was not activated again";
    app->MakeFakturaActive(a);
    EXPECT_EQ(app->GetCurrentFaktura(), a);

    // With no invoice window to reach, sending to it fails and does nothing.
    app->MakeFakturaInactive(a);
    BMessage goods(MSG_ADD_GOODS);
    goods.AddInt32("nr", 0);
    EXPECT_FALSE(app->PostToCurrentFaktura(&goods));
}

TEST_F(LauncherTest, ClosingOneStoreBrowserClearsOnlyItsOwnReference) {
    KalmenoApp* app = program.app;
    int goods = 0, contractors = 0;
    {
        // The block ends the guard, so the test does not hold the data lock while it calls
        // OnHideDataBase.
        DataGuard guard(app->dataLock);
        app->towaryWindow = Browser(goods);
        app->kontrahenciWindow = Browser(contractors);
    }
    app->OnHideDataBase(Browser(goods));
    {
        DataGuard guard(app->dataLock);
        EXPECT_EQ(app->towaryWindow, nullptr);
        EXPECT_EQ(app->kontrahenciWindow, Browser(contractors));
    }
    // Hiding the goods browser a second time, when its reference is already null, has to be
    // harmless.
    app->OnHideDataBase(Browser(goods));
    app->OnHideDataBase(Browser(contractors));
    // This guard ends with the test body, before the fixture shuts the program down, so the
    // application's thread does not find the lock still held by the test.
    DataGuard guard(app->dataLock);
    EXPECT_EQ(app->kontrahenciWindow, nullptr);
}

TEST_F(LauncherTest, TheAboutBoxDrawsTheNameInLargeRedAndTwoSmallBlackLines) {
    // The test leaves the window open; it is closed with the others when the fixture's KalmenoRun
    // is destroyed.
    auto* about = new AboutWnd(BRect(100, 100, 300, 200));
    about->Show();
    harness::WaitIdle();

    EXPECT_EQ(about->Title(), "O programie");
    EXPECT_EQ(about->Frame(), BRect(100, 100, 300, 200));
    EXPECT_EQ(about->Flags(), 0x4042u) << "not resizable, zoomable or minimisable";
    EXPECT_TRUE(about->IsFloating());
    ASSERT_EQ(about->CountChildren(), 1) << "the window holds only its drawing";
    auto* view = dynamic_cast<AboutView*>(about->ChildAt(0));
    ASSERT_NE(view, nullptr);
    EXPECT_STREQ(view->Name(), "AboutView");
    // The view fills the window in the window's own coordinates: 300 - 100 = 200 wide and 200 -
    // 100 = 100 high, starting at 0, 0.
    EXPECT_EQ(view->Frame(), BRect(0, 0, 200, 100));
    EXPECT_EQ(view->ViewColor(), make_color(200, 200, 200));
    EXPECT_EQ(view->ResizingMode(), B_FOLLOW_ALL_SIDES);

    const harness::Drawing drawing = harness::DrawnBy(view);
    // The texts are indexed in drawing order below, so the count has to hold first.
    ASSERT_EQ(drawing.texts.size(), 3u) << drawing.AllText();
    const harness::DrawnText& name = drawing.texts[0];
    EXPECT_EQ(name.text, "Kalmeno 0.6.1");
    EXPECT_EQ(name.baseline, BPoint(20, 30));
    EXPECT_EQ(name.size, 20);
    EXPECT_EQ(name.color, make_color(200, 0, 0));

    const harness::DrawnText& purpose = drawing.texts[1];
    EXPECT_EQ(purpose.text, "Program do wystawiania faktur VAT");
    EXPECT_EQ(purpose.baseline, BPoint(20, 50));

    const harness::DrawnText& build = drawing.texts[2];
    // "Wersja 0.1.0, " and the four digits of the build's year.
    const std::string prefix = "Wersja 0.1.0, ";
    // The prefix has 14 characters, so the whole line must have 18. This has to stop the test on
    // failure, since substr throws when its start lies beyond the end of the text.
    ASSERT_EQ(build.text.size(), prefix.size() + 4) << build.text;
    EXPECT_EQ(build.text.substr(0, prefix.size()), prefix);
    for (char digit : build.text.substr(prefix.size()))
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(digit))) << build.text;
    EXPECT_EQ(build.baseline, BPoint(20, 90));
    for (const harness::DrawnText* line : {&purpose, &build}) {
        EXPECT_EQ(line->size, 10) << line->text;
        EXPECT_EQ(line->color, make_color(0, 0, 0)) << line->text;
        // Text starting at x = 20 may be at most 180 wide to stay within the view's 200.
        EXPECT_LE(line->baseline.x + line->width, 200) << line->text << " fits the box";
    }
    EXPECT_LE(name.baseline.x + name.width, 200);
    EXPECT_EQ(view->LowColor(), make_color(200, 200, 200));
}

} // namespace
