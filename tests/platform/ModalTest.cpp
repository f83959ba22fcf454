/*
 * Opens alerts and modal dialogs from a window's own message handler, and checks what the caller
 * gets back and which windows take input meanwhile. A test posts a kAsk message to the
 * AskingWindow; its handler opens the alert or dialog and, in the synchronous cases, blocks the
 * window's thread in that call, while the test thread answers through the harness. Results travel
 * through Answers, guarded by its mutex, and through the window's log. Waiting for idle between
 * the steps fixes their order, and it also returns while a window waits for a modal one.
 */
#include "tests/harness/Harness.h"
#include "tests/platform/RecordingWindow.h"

#include "platform/BAlert.h"
#include "platform/BButton.h"
#include "platform/BInvoker.h"
#include "platform/BMenuBar.h"
#include "platform/BMenuItem.h"
#include "platform/BMessenger.h"
#include "platform/BTextControl.h"
#include "platform/RunModal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The kAsk messages make the window open something. The others are sent by the alert, the button,
// the menu item, the dialog's button and the tests; the log counts by these numbers, so they must
// differ.
constexpr uint32 kAskAlert = 100;
constexpr uint32 kAskDialog = 101;
constexpr uint32 kAskAsync = 102;
constexpr uint32 kAlertAnswer = 103;
constexpr uint32 kPressed = 104;
constexpr uint32 kMenuPicked = 105;
constexpr uint32 kDialogOK = 106;
constexpr uint32 kPing = 7;

// What the asking window got back from its modal calls.
struct Answers {
    // The asking window's thread appends to the vectors while the test thread reads them, so both
    // sides take this lock.
    std::mutex mutex;
    std::vector<int32> alert;
    std::vector<bool> dialogRan;
    std::vector<std::string> dialogText;
    std::vector<int32> pingsBeforeAnswer;

    // Pass one of this object's own vectors. The result is built before the lock is released, so
    // the caller can read it freely afterwards. The mutex is not recursive: do not call this while
    // holding it.
    template <typename T> std::vector<T> Copy(const std::vector<T>& v) {
        std::lock_guard<std::mutex> lock(mutex);
        return v;
    }
};

// A dialog that writes what was typed into its caller's answer when "OK" is pressed.
class NameDialog : public BWindow {
public:
    NameDialog(std::string* answer, window_feel feel)
        : BWindow(BRect(200, 200, 420, 280), "Nazwa", B_MODAL_WINDOW_LOOK, feel, B_NOT_RESIZABLE),
          fAnswer(answer) {
        // The tests find this field by the name "nazwa" and the button by its label "OK".
        field = new BTextControl(BRect(10, 10, 210, 30), "nazwa", "Nazwa:", "", nullptr);
        AddChild(field);
        AddChild(new BButton(BRect(130, 45, 210, 67), "ok", "OK", new BMessage(kDialogOK)));
    }
    void MessageReceived(BMessage* message) override {
        if (message->what == kDialogOK) {
            *fAnswer = field->Text();
            // Comes after the answer is written: the end of the dialog is what lets the caller's
            // RunModal() return and read the string.
            Quit();
            return;
        }
        BWindow::MessageReceived(message);
    }

    BTextControl* field;

private:
    // Points to a local variable of the handler that opened the dialog. It stays valid because
    // that handler is blocked in RunModal() for as long as the dialog is open.
    std::string* fAnswer;
};

// A window that asks its questions synchronously from its own thread.
class AskingWindow : public RecordingWindow {
public:
    AskingWindow(const char* title, std::shared_ptr<WindowLog> log,
                 std::shared_ptr<Answers> answers)
        : RecordingWindow(BRect(60, 60, 360, 260), title, std::move(log)),
          fAnswers(std::move(answers)) {
        auto* bar = new BMenuBar(BRect(0, 0, 300, 18), "menu");
        auto* menu = new BMenu("Plik");
        menu->AddItem(new BMenuItem("Zapisz", new BMessage(kMenuPicked), 'S'));
        bar->AddItem(menu);
        AddChild(bar);
        button =
            new BButton(BRect(10, 100, 110, 122), "przycisk", "Przycisk", new BMessage(kPressed));
        AddChild(button);
        field = new BTextControl(BRect(10, 140, 250, 160), "pole", "Pole:", "", nullptr);
        AddChild(field);
    }

    // The two synchronous questions return without reaching the base class, so they leave no entry
    // in the log. Every other message, the asynchronous question and the pings included, goes on
    // to RecordingWindow and can be counted there.
    void MessageReceived(BMessage* message) override {
        switch (message->what) {
        case kAskAlert: {
            // Remembered before the blocking call, so that the difference afterwards is the number
            // of pings handled while the alert was open. It must be 0, as the window's messages
            // have to wait.
            const int32 pings = fPings;
            auto* alert = new BAlert("Pytanie", "Czy zapisać zmiany w fakturze?", "Anuluj", "Nie",
                                     "Tak", B_WIDTH_AS_USUAL, B_WARNING_ALERT);
            const int32 answer = alert->Go();
            // Locked only once Go() has returned, so the mutex is not held for as long as the
            // alert is open.
            std::lock_guard<std::mutex> lock(fAnswers->mutex);
            fAnswers->alert.push_back(answer);
            fAnswers->pingsBeforeAnswer.push_back(fPings - pings);
            return;
        }
        case kAskDialog: {
            int32 feel = B_MODAL_APP_WINDOW_FEEL;
            message->FindInt32("feel", &feel);
            // This text stands unless "OK" is pressed, which lets a test tell a dialog that was
            // closed unanswered from one that wrote its result.
            std::string name = "(brak)";
            const bool ran = platform::RunModal(new NameDialog(&name, window_feel(feel)));
            std::lock_guard<std::mutex> lock(fAnswers->mutex);
            fAnswers->dialogRan.push_back(ran);
            fAnswers->dialogText.push_back(name);
            return;
        }
        case kAskAsync: {
            auto* alert = new BAlert("Informacja", "Faktura została zapisana.", "OK");
            // Stays null for a "silent" question, so that the same code covers an alert whose
            // answer nobody receives.
            BInvoker* invoker = nullptr;
            if (!message->HasField("silent"))
                invoker = new BInvoker(new BMessage(kAlertAnswer), this);
            EXPECT_EQ(alert->Go(invoker), B_OK);
            // The break leads on to the log, so an entry for kAskAsync shows that Go() has already
            // returned.
            break;
        }
        case kPing:
            ++fPings;
            break;
        default:
            break;
        }
        RecordingWindow::MessageReceived(message);
    }

    BButton* button;
    BTextControl* field;

private:
    // Shared with the fixture, so the results can still be read after the window is destroyed.
    std::shared_ptr<Answers> fAnswers;
    // Needs no lock, since only the window's own thread touches it, in MessageReceived().
    int32 fPings = 0;
};

class ModalTest : public ::testing::Test {
protected:
    void SetUp() override {
        harness::StartApplication();
        log = std::make_shared<WindowLog>();
        answers = std::make_shared<Answers>();
        window = new AskingWindow("Faktura", log, answers);
        window->Show();
        ASSERT_TRUE(harness::WaitIdle());
    }
    void TearDown() override { harness::CloseAllWindows(); }

    std::shared_ptr<WindowLog> log;
    std::shared_ptr<Answers> answers;
    AskingWindow* window = nullptr;
};

TEST_F(ModalTest, AlertGoFromAWindowThreadReturnsTheAnswerWhileTheWindowWaits) {
    struct Case {
        const char* how;
        std::function<bool(BWindow*)> answer;
        // The button's index in the order given to the alert, so "Anuluj" is 0 and "Tak" is 2. The
        // close box gives -1, which belongs to no button.
        int32 expected;
    };
    const std::vector<Case> cases = {
        {"first button", [](BWindow* a) { return harness::PressButton(a, "Anuluj"); }, 0},
        {"second button", [](BWindow* a) { return harness::PressButton(a, "Nie"); }, 1},
        {"third button", [](BWindow* a) { return harness::PressButton(a, "Tak"); }, 2},
        {"Enter presses the last", [](BWindow* a) { return harness::Enter(a); }, 2},
        {"Escape presses the first",
         [](BWindow* a) { return harness::PressKey(a, harness::key::Escape); }, 0},
        {"close box", [](BWindow* a) { return harness::CloseBox(a); }, -1},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.how);
        ASSERT_TRUE(window->PostMessage(kAskAlert));
        ASSERT_TRUE(harness::WaitIdle()) << "a window waiting for an alert counts as idle";
        BAlert* alert = harness::FindAlert("Pytanie");
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(harness::AlertText(alert), "Czy zapisać zmiany w fakturze?");
        EXPECT_EQ(harness::ButtonLabels(alert), (std::vector<std::string>{"Anuluj", "Nie", "Tak"}));
        EXPECT_TRUE(harness::IsBlocked(window));
        EXPECT_TRUE(harness::IsActive(alert));
        // Messages to the waiting window wait for the answer.
        ASSERT_TRUE(window->PostMessage(kPing));
        ASSERT_TRUE(harness::WaitIdle());
        // Only the pings of earlier rounds have been handled. In the third round i is 2: two are
        // logged, and the one just posted is still queued behind the alert.
        EXPECT_EQ(log->Count(kPing), int(i));

        ASSERT_TRUE(c.answer(alert));
        // The alert is gone after this, so its pointer must not be used again; the next check
        // searches by title.
        ASSERT_TRUE(harness::WaitIdle());
        EXPECT_EQ(harness::FindAlert("Pytanie"), nullptr) << "the alert freed itself";
        const std::vector<int32> got = answers->Copy(answers->alert);
        ASSERT_EQ(got.size(), i + 1);
        EXPECT_EQ(got.back(), c.expected);
        EXPECT_EQ(answers->Copy(answers->pingsBeforeAnswer).back(), 0);
        EXPECT_EQ(log->Count(kPing), int(i + 1)) << "the waiting message ran after the answer";
        EXPECT_FALSE(harness::IsBlocked(window));
    }
}

TEST_F(ModalTest, AWindowWaitingForAModalWindowTakesNoInput) {
    // Typed before the alert opens, so that the field has a known content to compare with later.
    ASSERT_TRUE(harness::Type(window->field, "ab"));
    ASSERT_TRUE(harness::WaitIdle());
    ASSERT_TRUE(window->PostMessage(kAskAlert));
    ASSERT_TRUE(harness::WaitIdle());
    BAlert* alert = harness::FindAlert("Pytanie");
    ASSERT_NE(alert, nullptr);

    // Clicks, keys, a menu shortcut and the close box of the waiting window all do nothing.
    EXPECT_TRUE(harness::Click(window->button));
    EXPECT_TRUE(harness::TypeKeys(window, "xyz"));
    EXPECT_TRUE(harness::PressKey(window, 's', harness::key::CtrlState));
    EXPECT_TRUE(harness::PickMenuItem(window, {"Plik", "Zapisz"}));
    EXPECT_TRUE(harness::CloseBox(window));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(harness::FindAlert("Pytanie"), alert);
    EXPECT_TRUE(harness::IsActive(alert)) << "a click into the waiting window raises the alert";

    ASSERT_TRUE(harness::PressButton(alert, "Nie"));
    ASSERT_TRUE(harness::WaitIdle());
    // Checked only after the answer. While the window waited, a message sent by mistake would have
    // sat in its queue and the counts would have been 0 in any case.
    EXPECT_EQ(log->Count(kPressed), 0);
    // Covers both the shortcut and the menu pick, since they belong to the same item.
    EXPECT_EQ(log->Count(kMenuPicked), 0);
    EXPECT_EQ(log->quitRequests, 0);
    EXPECT_EQ(harness::Text(window->field), "ab");

    // Answered: the window takes input again.
    ASSERT_TRUE(harness::Click(window->button));
    ASSERT_TRUE(harness::Type(window->field, "c"));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(log->Count(kPressed), 1);
    EXPECT_EQ(harness::Text(window->field), "abc");
}

TEST_F(ModalTest, RunModalWaitsForTheDialogWhichWritesTheCallersAnswer) {
    // The first feel must block every window of the application, the second only the caller. The
    // bystander window tells the two apart.
    for (window_feel feel : {B_MODAL_APP_WINDOW_FEEL, B_NORMAL_WINDOW_FEEL}) {
        SCOPED_TRACE(int(feel));
        auto other = std::make_shared<WindowLog>();
        auto* bystander = new RecordingWindow(BRect(400, 60, 600, 200), "Inne", other);
        bystander->Show();
        ASSERT_TRUE(harness::WaitIdle());

        BMessage ask(kAskDialog);
        ask.AddInt32("feel", feel);
        ASSERT_TRUE(window->PostMessage(&ask));
        ASSERT_TRUE(harness::WaitIdle());
        BWindow* dialog = harness::FindWindow("Nazwa");
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(harness::IsBlocked(window)) << "the caller waits";
        EXPECT_EQ(harness::IsBlocked(bystander), feel == B_MODAL_APP_WINDOW_FEEL)
            << "a modal feel blocks the application's other windows too";
        ASSERT_TRUE(harness::Type(harness::Find<BTextControl>(dialog, "nazwa"), "Kowalski"));
        ASSERT_TRUE(harness::PressButton(dialog, "OK"));
        ASSERT_TRUE(harness::WaitIdle());
        EXPECT_EQ(harness::FindWindow("Nazwa"), nullptr);
        EXPECT_EQ(answers->Copy(answers->dialogText).back(), "Kowalski");
        // True because the dialog was closed by its own button; the quit test further down gets
        // false.
        EXPECT_TRUE(answers->Copy(answers->dialogRan).back());
        EXPECT_FALSE(harness::IsBlocked(window));
        EXPECT_FALSE(harness::IsBlocked(bystander));
        // Closed in each round, so the next one starts with a single window titled "Inne".
        bystander->Quit();
        ASSERT_TRUE(harness::WaitIdle());
    }
}

TEST_F(ModalTest, AlertWithAnInvokerReturnsAtOnceAndSendsTheAnswer) {
    ASSERT_TRUE(window->PostMessage(kAskAsync));
    ASSERT_TRUE(harness::WaitIdle());
    BAlert* alert = harness::FindAlert("Informacja");
    ASSERT_NE(alert, nullptr);
    // The alert is modal to the application, so the window takes no input; but nobody
    // waits for the answer, so its messages run on.
    EXPECT_TRUE(harness::IsBlocked(window));
    ASSERT_TRUE(window->PostMessage(kPing));
    ASSERT_TRUE(harness::WaitIdle());
    // The question is logged after Go(invoker), so this count would still be 0 if the call had
    // waited for the button.
    EXPECT_EQ(log->Count(kAskAsync), 1) << "Go(invoker) returned at once";
    EXPECT_EQ(log->Count(kPing), 1);
    EXPECT_EQ(log->Count(kAlertAnswer), 0);
    ASSERT_TRUE(harness::PressButton(alert, "OK"));
    ASSERT_TRUE(harness::WaitIdle());
    ASSERT_EQ(log->Count(kAlertAnswer), 1);
    int32 which = -1;
    {
        // The block limits the lock to this one read. The answer is the last entry because nothing
        // was posted to the window after the button was pressed.
        std::lock_guard<std::mutex> lock(log->mutex);
        EXPECT_TRUE(log->messages.back().message.FindInt32("which", &which));
    }
    EXPECT_EQ(which, 0);
    EXPECT_EQ(harness::FindAlert("Informacja"), nullptr);

    // No invoker: nobody hears the answer, and the alert still goes.
    BMessage silent(kAskAsync);
    silent.AddBool("silent", true);
    ASSERT_TRUE(window->PostMessage(&silent));
    ASSERT_TRUE(harness::WaitIdle());
    ASSERT_TRUE(harness::Enter(harness::FindAlert("Informacja")));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(harness::FindAlert("Informacja"), nullptr);
    // Still the one answer from the first alert: the silent one added none.
    EXPECT_EQ(log->Count(kAlertAnswer), 1);
}

TEST_F(ModalTest, ButtonWidthsFollowTheChosenRule) {
    struct Case {
        button_width rule;
        bool allEqual;
        bool shortIsNarrow;
    };
    // The usual rule gives different widths but keeps the short button at 40 or more, the widest
    // rule makes both equal, and the label rule lets the short one shrink below 40. The two flags
    // together therefore identify each rule.
    for (const Case& c :
         {Case{B_WIDTH_AS_USUAL, false, false}, Case{B_WIDTH_FROM_WIDEST, true, false},
          Case{B_WIDTH_FROM_LABEL, false, true}}) {
        SCOPED_TRACE(int(c.rule));
        auto* alert =
            new BAlert("Szerokość", "Tekst", "Ok", "Bardzo długi napis przycisku", nullptr, c.rule);
        const BRect shortButton = alert->ButtonAt(0)->Frame();
        const BRect longButton = alert->ButtonAt(1)->Frame();
        EXPECT_EQ(shortButton.Width() == longButton.Width(), c.allEqual);
        EXPECT_EQ(shortButton.Width() < 40, c.shortIsNarrow);
        EXPECT_LT(shortButton.right, longButton.left) << "in the order given, default last";
        EXPECT_LE(longButton.right, alert->Bounds().right);
        alert->Quit(); // never shown: freed at once
    }
}

TEST_F(ModalTest, LongTextWrapsAndTheAlertGrowsToHoldIt) {
    const std::string text =
        "Nie można zapisać faktury, ponieważ katalog archiwum jest niedostępny. Sprawdź "
        "uprawnienia katalogu i spróbuj ponownie.\nDane pozostały w oknie.";
    auto* small = new BAlert("Krótki", "Zapisano.", "OK");
    auto* large = new BAlert("Długi", text.c_str(), "OK");
    // Both heights are taken before either alert closes; the small one is never shown and is freed
    // by Quit() at once.
    const float smallHeight = small->Bounds().Height();
    const float largeHeight = large->Bounds().Height();
    small->Quit();
    large->Show();
    ASSERT_TRUE(harness::WaitIdle());
    const harness::Drawing drawn = harness::DrawnBy(large->ChildAt(0));
    ASSERT_GE(drawn.texts.size(), 3u);
    std::string joined;
    // Starts above any line in the view, so the first baseline passes and each later one must lie
    // lower than the one before it.
    float previous = -1;
    for (const harness::DrawnText& line : drawn.texts) {
        if (line.size < 15) { // the text, not the type's mark
            EXPECT_GT(line.baseline.y, previous);
            EXPECT_LE(line.baseline.x + line.width, large->Bounds().right);
            previous = line.baseline.y;
            // Lines are joined by one space in place of the break between them. The newline in the
            // original text is turned into a space below for the same reason, so a word that is
            // lost, doubled or moved makes the two strings differ.
            joined += (joined.empty() ? "" : " ") + line.text;
        }
    }
    std::string flattened = text;
    std::replace(flattened.begin(), flattened.end(), '\n', ' ');
    EXPECT_EQ(joined, flattened) << "every word drawn once, in order";
    EXPECT_GT(largeHeight, smallHeight);
    ASSERT_TRUE(harness::PressButton(large, "OK"));
    ASSERT_TRUE(harness::WaitIdle());
}

// The application quits while a window waits for its dialog or alert: the dialog closes
// with the quit, the waiting call reports it, and the waiting window then agrees to close too.
TEST_F(ModalTest, QuitWhileAModalDialogIsOpenClosesBothWithoutAHang) {
    struct Case {
        const char* name;
        uint32 ask;
        window_feel feel;
        const char* title;
    };
    const Case cases[] = {
        {"dialog modal to the application", kAskDialog, B_MODAL_APP_WINDOW_FEEL, "Nazwa"},
        {"dialog blocking only its caller", kAskDialog, B_NORMAL_WINDOW_FEEL, "Nazwa"},
        {"alert", kAskAlert, B_NORMAL_WINDOW_FEEL, "Pytanie"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round ends by stopping the application, so the later ones need a new application,
        // log and window. New Answers also keep the results of one round out of the next. The
        // first round uses what SetUp() made.
        if (window == nullptr) {
            harness::StartApplication();
            log = std::make_shared<WindowLog>();
            answers = std::make_shared<Answers>();
            window = new AskingWindow("Faktura", log, answers);
            window->Show();
            ASSERT_TRUE(harness::WaitIdle());
        }
        BMessage ask(c.ask);
        // Added for the alert too, whose handler does not read it.
        ask.AddInt32("feel", int32(c.feel));
        ASSERT_TRUE(window->PostMessage(&ask));
        ASSERT_TRUE(harness::WaitIdle());
        ASSERT_NE(harness::FindWindow(c.title), nullptr);
        EXPECT_TRUE(harness::IsBlocked(window));
        // Taken while the window exists. After the quit the window pointer is dangling, and the
        // messenger can still be asked whether its target is there.
        BMessenger owner(window);
        ASSERT_TRUE(be_app->PostMessage(B_QUIT_REQUESTED));
        harness::WaitIdle();        // the quit runs its course; the application may end meanwhile
        harness::StopApplication(); // joins the loop: returns only if nothing deadlocked
        EXPECT_FALSE(owner.IsValid());
        EXPECT_TRUE(log->Destroyed());
        if (c.ask == kAskDialog) {
            const std::vector<bool> ran = answers->Copy(answers->dialogRan);
            // One result means that RunModal() did return to the window's handler during the quit,
            // which then stored it before the window closed.
            ASSERT_EQ(ran.size(), 1u);
            EXPECT_FALSE(ran[0]) << "RunModal tells the caller the application is quitting";
            EXPECT_EQ(answers->Copy(answers->dialogText)[0], "(brak)");
        } else {
            // The quit gives the same result as the close box: no button was chosen.
            EXPECT_EQ(answers->Copy(answers->alert), std::vector<int32>{-1});
        }
        // Tells the next round to build everything again.
        window = nullptr;
    }
}

} // namespace
