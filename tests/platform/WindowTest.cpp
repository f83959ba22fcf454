/*
 * Checks windows against a running X display: message order, closing, activation, stacking,
 * titles, hints and size limits. The fixture starts the application and closes leftover windows
 * after each test, and its Open helper shows a window and waits until the program is idle. The
 * windows note messages and hook calls in a shared log from their own threads, and the tests
 * compare it with what they did. Stacking, titles and hints are asked of the X server on the
 * toolkit thread and copied into plain values, so the tests can judge them on their own thread.
 */
#include <gtest/gtest.h>

#include "tests/harness/Harness.h"
#include "tests/platform/RecordingWindow.h"

#include "platform/BMessenger.h"
#include "platform/BView.h"
#include "platform/WindowWidget.h"

// X's headers define macros that clash with GoogleTest's: they come last.
#include <FL/x.H>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <atomic>
#include <future>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace {

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { harness::StartApplication(); }
    void TearDown() override { harness::CloseAllWindows(); }

    // Returns only when the program is idle, so the first activation has already been logged. A
    // window frees itself when it closes, so the pointer must not be used after that; the log,
    // being shared, stays readable.
    RecordingWindow* Open(const char* title, std::shared_ptr<WindowLog> log, uint32 flags = 0,
                          BRect frame = BRect(100, 100, 300, 250),
                          window_type type = B_TITLED_WINDOW) {
        auto* window = new RecordingWindow(frame, title, std::move(log), flags, type);
        window->Show();
        EXPECT_TRUE(harness::WaitIdle());
        return window;
    }
};

// A view that notes on which thread it is freed.
class NotingView : public BView {
public:
    NotingView(std::shared_ptr<WindowLog> log)
        : BView(BRect(0, 0, 10, 10), "notujacy", B_FOLLOW_NONE, 0), fLog(std::move(log)) {}
    ~NotingView() override {
        // Runs on whichever thread frees the view, while the log is shared with the test, so the
        // entry is made under the mutex.
        std::lock_guard<std::mutex> lock(fLog->mutex);
        fLog->freedViews.push_back(std::this_thread::get_id());
    }

private:
    // Shared ownership keeps the log alive for the destructor, which writes to it while the window
    // is being taken down.
    std::shared_ptr<WindowLog> fLog;
};

TEST_F(WindowTest, MessagesAreHandledInOrderOnTheWindowsOwnThread) {
    auto log = std::make_shared<WindowLog>();
    RecordingWindow* window = Open("Okno", log);
    BMessenger messenger(window);
    for (uint32 i = 1; i <= 200; ++i)
        ASSERT_TRUE(messenger.PostMessage(i));
    ASSERT_TRUE(harness::WaitIdle());
    std::vector<uint32> expected;
    for (uint32 i = 1; i <= 200; ++i)
        expected.push_back(i);
    // Equality with 1 to 200 rules out losses, repetitions and foreign messages as well as a wrong
    // order.
    EXPECT_EQ(log->Whats(), expected);
    std::set<std::thread::id> threads;
    for (const WindowLog::Entry& entry : log->messages)
        threads.insert(entry.thread);
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_NE(*threads.begin(), std::this_thread::get_id());
    // The lambda runs on the toolkit thread, so get_id() names that thread here and not the
    // test's. The window's thread must differ from both.
    harness::OnToolkit([&] { EXPECT_NE(*threads.begin(), std::this_thread::get_id()); });
}

TEST_F(WindowTest, CloseBoxAsksTheWindowOnItsThreadAndClosesOnlyWhenItAgrees) {
    for (bool agree : {false, true}) {
        SCOPED_TRACE(agree);
        // The window that refuses stays open during the second pass, so each pass needs its own
        // title for FindWindow to tell them apart. TearDown closes the one left over.
        const char* title = agree ? "Zgodne" : "Niezgodne";
        auto log = std::make_shared<WindowLog>();
        RecordingWindow* window = Open(title, log);
        window->allowQuit = agree;
        BMessenger messenger(window);
        ASSERT_TRUE(harness::CloseBox(window));
        ASSERT_TRUE(harness::WaitIdle());
        // The window is asked exactly once, whether it agrees or not; only the outcome below
        // differs.
        EXPECT_EQ(log->quitRequests, 1);
        EXPECT_EQ(log->Destroyed(), agree);
        EXPECT_EQ(messenger.IsValid(), !agree);
        EXPECT_EQ(harness::FindWindow(title) != nullptr, !agree);
        std::lock_guard<std::mutex> lock(log->mutex);
        EXPECT_NE(log->hookThreads.back(), std::this_thread::get_id());
    }
}

TEST_F(WindowTest, QuitFreesTheWindowAndItsViewsOnItsThreadAfterTheLastMessage) {
    auto log = std::make_shared<WindowLog>();
    // Built by hand instead of with Open, so that the view is in place before the window is shown.
    auto* window = new RecordingWindow(BRect(100, 100, 300, 250), "Koniec", log);
    window->AddChild(new NotingView(log));
    window->Show();
    ASSERT_TRUE(harness::WaitIdle());
    BMessenger messenger(window);
    ASSERT_TRUE(messenger.PostMessage(7));
    window->Quit(); // from another thread: by message, after the one queued before it
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(log->Whats(), std::vector<uint32>{7});
    EXPECT_TRUE(log->Destroyed());
    EXPECT_EQ(log->quitRequests, 0) << "Quit() does not ask";
    std::lock_guard<std::mutex> lock(log->mutex);
    ASSERT_EQ(log->freedViews.size(), 1u);
    // Message 7 was handled on the window's thread, so its entry serves as the reference for where
    // the view and the window were freed.
    EXPECT_EQ(log->freedViews[0], log->messages[0].thread) << "views freed on window thread";
    EXPECT_EQ(log->destroyThread, log->messages[0].thread);
}

TEST_F(WindowTest, PostingToAClosedWindowFailsHarmlessly) {
    auto log = std::make_shared<WindowLog>();
    RecordingWindow* window = Open("Zamkniete", log);
    BMessenger messenger(window);
    EXPECT_TRUE(messenger.IsValid());
    ASSERT_TRUE(messenger.PostMessage(B_QUIT_REQUESTED));
    ASSERT_TRUE(harness::WaitIdle());
    // A messenger may outlive its window: it turns invalid and its posts return false. A messenger
    // that never had a target behaves the same way.
    EXPECT_FALSE(messenger.IsValid());
    BMessage message(24);
    message.AddInt32("nr", 1);
    EXPECT_FALSE(messenger.PostMessage(&message));
    EXPECT_FALSE(BMessenger().PostMessage(1u));
}

TEST_F(WindowTest, ShowActivatesAndActivationMovesBetweenWindows) {
    auto logA = std::make_shared<WindowLog>();
    auto logB = std::make_shared<WindowLog>();
    RecordingWindow* a = Open("A", logA);
    EXPECT_TRUE(harness::IsActive(a));
    // Placed beside A, which ends at x = 300, so that neither covers the other when B is clicked
    // below.
    RecordingWindow* b = Open("B", logB, 0, BRect(400, 100, 600, 250));
    EXPECT_TRUE(harness::IsActive(b));
    EXPECT_FALSE(harness::IsActive(a));
    ASSERT_TRUE(harness::Activate(a));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_TRUE(harness::IsActive(a));
    // A became active when shown, lost that to B and got it back. Each change is reported once and
    // in order.
    EXPECT_EQ(logA->Activations(), (std::vector<bool>{true, false, true}));
    EXPECT_EQ(logB->Activations(), (std::vector<bool>{true, false}));
    // A click into the inactive window activates it.
    ASSERT_TRUE(harness::ClickAt(b, BPoint(50, 50)));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_TRUE(harness::IsActive(b));
    EXPECT_EQ(logB->Activations(), (std::vector<bool>{true, false, true}));
    std::lock_guard<std::mutex> lock(logA->mutex);
    for (std::thread::id id : logA->hookThreads)
        EXPECT_NE(id, std::this_thread::get_id());
}

// Follows "the window activated last", as the program does with its invoice windows, and can
// hold its thread in a message until the test lets it go.
class FollowedWindow : public RecordingWindow {
public:
    static constexpr uint32 kHold = 77;

    FollowedWindow(const char* title, BRect frame, std::shared_ptr<WindowLog> log,
                   std::atomic<FollowedWindow*>* last, std::shared_future<void> release)
        : RecordingWindow(frame, title, std::move(log)), fLast(last), fRelease(std::move(release)) {
    }
    void MessageReceived(BMessage* message) override {
        // Blocks this window's thread until the test sets the promise. Whatever waits for this
        // thread, reports of activation included, is held up with it.
        if (message->what == kHold)
            fRelease.wait();
        RecordingWindow::MessageReceived(message);
    }
    void WindowActivated(bool active) override {
        RecordingWindow::WindowActivated(active);
        if (!active)
            return;
        // Stored before the promise is set, so a test woken by the promise already finds this
        // window here.
        fLast->store(this);
        std::lock_guard<std::mutex> lock(fMutex);
        // A promise can be set only once, so it is dropped after use and later activations pass it
        // by. A deactivation has returned above and leaves it waiting.
        if (fActivated) {
            fActivated->set_value();
            fActivated.reset();
        }
    }
    // The next activation this window reports sets the promise.
    void NoteNextActivation(std::promise<void> reported) {
        // Called from the test's thread while the window's thread may be in WindowActivated, hence
        // the lock. It must come before the activation to be awaited, or the report could be
        // missed.
        std::lock_guard<std::mutex> lock(fMutex);
        fActivated.emplace(std::move(reported));
    }

private:
    std::mutex fMutex;
    std::optional<std::promise<void>> fActivated;
    // Belongs to the test and is shared by the competing windows: the last one to write is the one
    // followed.
    std::atomic<FollowedWindow*>* fLast;
    std::shared_future<void> fRelease;
};

// Windows hear of their activation on their own threads. A window busy when it was activated
// must not report that activation after a window activated since has reported its own: the
// one activated last is the one the program follows, however late the other's thread is.
TEST_F(WindowTest, AnOvertakenActivationIsNotReportedAfterTheLaterOne) {
    std::atomic<FollowedWindow*> last{nullptr};
    std::promise<void> release;
    // Shared because each window keeps a copy of its own to wait on.
    std::shared_future<void> released = release.get_future().share();
    auto logA = std::make_shared<WindowLog>();
    auto logB = std::make_shared<WindowLog>();
    auto* a = new FollowedWindow("A", BRect(100, 100, 300, 250), logA, &last, released);
    auto* b = new FollowedWindow("B", BRect(400, 100, 600, 250), logB, &last, released);
    a->Show();
    ASSERT_TRUE(harness::WaitIdle());
    b->Show();
    ASSERT_TRUE(harness::WaitIdle());
    ASSERT_EQ(last.load(), b);

    ASSERT_TRUE(a->PostMessage(FollowedWindow::kHold)); // A's thread is busy from here
    ASSERT_TRUE(harness::Activate(a));
    std::promise<void> bActivated;
    std::future<void> bReported = bActivated.get_future();
    // Handed over before B is activated. B may still have to hear that it lost the activation to
    // A, but that report does not use up the promise.
    b->NoteNextActivation(std::move(bActivated));
    ASSERT_TRUE(harness::Activate(b));
    bReported.wait(); // B has reported its activation while A still holds its own
    release.set_value();
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_TRUE(harness::IsActive(b));
    // Had A reported its short activation after the release, the pointer would now name A.
    EXPECT_EQ(last.load(), b) << "the activation of A, overtaken by B's, came last";
    EXPECT_EQ(logA->Activations(), (std::vector<bool>{true, false}))
        << "A hears nothing of the moment it was active while busy, only of its first turn";
    EXPECT_EQ(logB->Activations(), (std::vector<bool>{true, false, true}));
}

// Stacking order of top-level windows, bottom first (no window manager in these tests).
std::vector<Window> Stacking() {
    std::vector<Window> order;
    harness::OnToolkit([&] {
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        XQueryTree(fl_display, RootWindow(fl_display, fl_screen), &root, &parent, &children,
                   &count);
        // Xlib allocates the list, which is null when the root has no children, so the ids are
        // copied out before it is freed.
        order.assign(children, children + count);
        if (children)
            XFree(children);
    });
    return order;
}

long IndexIn(const std::vector<Window>& order, BWindow* window) {
    Window id = 0;
    harness::OnToolkit([&] { id = fl_xid(window->NativeWindow()); });
    // With no window manager to wrap them, top-level windows are direct children of the root, so
    // their own ids stand in the list. An id that is not there gives order.size(), one past the
    // last index.
    return long(std::find(order.begin(), order.end(), id) - order.begin());
}

TEST_F(WindowTest, FloatingWindowStaysAboveTheProgramsOtherWindows) {
    RecordingWindow* normal = Open("Zwykle", std::make_shared<WindowLog>());
    // Its frame lies inside the normal window's, so the two overlap and the stacking decides which
    // one is seen.
    RecordingWindow* floating = Open("O programie", std::make_shared<WindowLog>(),
                                     B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE,
                                     BRect(100, 100, 300, 200), B_FLOATING_WINDOW);
    EXPECT_TRUE(floating->IsFloating());
    ASSERT_TRUE(harness::Activate(normal));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_TRUE(harness::IsActive(normal));
    std::vector<Window> order = Stacking();
    EXPECT_GT(IndexIn(order, floating), IndexIn(order, normal));
    // A click inside the normal window, like the activation before, must not raise it above the
    // floating one.
    ASSERT_TRUE(harness::ClickAt(normal, BPoint(10, 10)));
    ASSERT_TRUE(harness::WaitIdle());
    order = Stacking();
    EXPECT_GT(IndexIn(order, floating), IndexIn(order, normal));
}

struct Hints {
    XSizeHints size{};
    // Stays -1 when the window lacks the property or the property is too short.
    long functions = -1;
};

Hints HintsOf(BWindow* window) {
    Hints hints;
    harness::OnToolkit([&] {
        const Window id = fl_xid(window->NativeWindow());
        long supplied = 0;
        XGetWMNormalHints(fl_display, id, &hints.size, &supplied);
        Atom motif = XInternAtom(fl_display, "_MOTIF_WM_HINTS", False);
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        // Asks for at most five 32-bit items. Xlib hands such items over as an array of long even
        // where long has 64 bits, hence the cast below; reading index 1 needs at least two of
        // them.
        if (XGetWindowProperty(fl_display, id, motif, 0, 5, False, motif, &type, &format, &count,
                               &after, &data) == Success &&
            data && count >= 2)
            hints.functions = reinterpret_cast<long*>(data)[1];
        // Freed separately from the check above, since data may have arrived and still be too
        // short to use.
        if (data)
            XFree(data);
    });
    return hints;
}

// A text property of the window as a tool that reads only it sees it: its type's name and
// its text decoded as that type declares.
struct TitleProperty {
    std::string type;
    std::string text; // UTF-8
};
TitleProperty ReadTitle(BWindow* window, Atom name) {
    TitleProperty title;
    harness::OnToolkit([&] {
        const Window id = fl_xid(window->NativeWindow());
        XTextProperty property{};
        // Leaves only the lambda, so a window without the property yields a title with both
        // strings empty.
        if (!XGetTextProperty(fl_display, id, &property, name) || property.value == nullptr)
            return;
        // The encoding is an atom, a mere number to the client; its name, such as STRING, is what
        // the tests compare.
        if (char* type = XGetAtomName(fl_display, property.encoding)) {
            title.type = type;
            XFree(type);
        }
        char** list = nullptr;
        int count = 0;
        // Xlib returns a positive number when some characters could not be converted. Comparing
        // with Success, which is 0, keeps the text only if every character came through.
        if (Xutf8TextPropertyToTextList(fl_display, &property, &list, &count) == Success &&
            count > 0)
            title.text = list[0];
        // The list and the property's value are separate allocations, each with its own call to
        // free it.
        if (list)
            XFreeStringList(list);
        XFree(property.value);
    });
    return title;
}

// WM_NAME and WM_ICON_NAME hold the title in the encoding their type declares (Latin-1 as
// STRING, anything else as compound text), so that tools reading only them show it right;
// _NET_WM_NAME holds it as UTF-8. Also after SetTitle.
TEST_F(WindowTest, TheTitleReachesEveryPropertyReadable) {
    // Xatom.h has constants for WM_NAME and WM_ICON_NAME but not for this property, so it is
    // looked up by name.
    const Atom netName = XInternAtom(fl_display, "_NET_WM_NAME", False);
    RecordingWindow* window = Open("Towary/Usługi", std::make_shared<WindowLog>());
    struct Case {
        const char* title;
        const char* type;
    } cases[] = {
        {"Towary/Usługi", "COMPOUND_TEXT"},
        {"Café à la carte", "STRING"}, // Latin-1 characters only
        {"Archiwum faktur VAT", "STRING"},
        {"Zażółć gęślą jaźń €", "COMPOUND_TEXT"},
    };
    // The characters alone decide the type: ł and € lie outside Latin-1, é and à inside it. The
    // cases go from compound text to STRING and back on one window, so a type left over from the
    // title before would be noticed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // The first case checks the title given at construction; the later ones replace it.
        if (std::string(c.title) != "Towary/Usługi") {
            window->SetTitle(c.title);
            ASSERT_TRUE(harness::WaitIdle());
        }
        for (Atom property : {Atom(XA_WM_NAME), Atom(XA_WM_ICON_NAME)}) {
            const TitleProperty title = ReadTitle(window, property);
            EXPECT_EQ(title.type, c.type);
            EXPECT_EQ(title.text, c.title);
        }
        const TitleProperty net = ReadTitle(window, netName);
        EXPECT_EQ(net.type, "UTF8_STRING");
        EXPECT_EQ(net.text, c.title);
    }
    window->Quit();
    ASSERT_TRUE(harness::WaitIdle());
}

TEST_F(WindowTest, WindowFlagsReachTheWindowManagerHints) {
    struct Case {
        uint32 flags;
        bool resizable, zoomable, minimizable;
    };
    for (const Case& c : {Case{0, true, true, true}, Case{B_NOT_ZOOMABLE, true, false, true},
                          Case{B_NOT_RESIZABLE | B_NOT_ZOOMABLE, false, false, true},
                          Case{0x4042, false, false, false}}) {
        SCOPED_TRACE(c.flags);
        RecordingWindow* window =
            Open("Flagi", std::make_shared<WindowLog>(), c.flags, BRect(50, 50, 250, 150));
        Hints hints = HintsOf(window);
        // Without this flag the minimum fields carry no meaning, and the comparison below would be
        // worthless.
        ASSERT_TRUE(hints.size.flags & PMinSize);
        // A size counts as fixed when a maximum is given and equals the minimum in both
        // directions.
        const bool fixed = (hints.size.flags & PMaxSize) &&
                           hints.size.min_width == hints.size.max_width &&
                           hints.size.min_height == hints.size.max_height;
        EXPECT_EQ(!fixed, c.resizable);
        EXPECT_EQ((hints.functions & 16) != 0, c.zoomable);
        EXPECT_EQ((hints.functions & 8) != 0, c.minimizable);
        // Resizing shows twice, in the size hints above and in this bit, and the two must agree.
        EXPECT_EQ((hints.functions & 2) != 0, c.resizable);
        window->Quit();
        ASSERT_TRUE(harness::WaitIdle());
    }
}

TEST_F(WindowTest, SizeLimitsHoldForTheUserAndTheProgram) {
    RecordingWindow* window =
        Open("Limity", std::make_shared<WindowLog>(), 0x40, BRect(20, 265, 160, 625));
    // The arguments are minimum and maximum width, then minimum and maximum height.
    window->SetSizeLimits(130, 700, 200, 700);
    ASSERT_TRUE(harness::ResizeByUser(window, 2000, 50));
    ASSERT_TRUE(harness::WaitIdle());
    // 2000 by 50 breaks two limits at once: the width is cut to 700 and the height raised to 200.
    EXPECT_EQ(window->Bounds(), BRect(0, 0, 700, 200));
    // The program is bound by the same limits as the user: 10 by 10 becomes 130 by 200.
    window->ResizeTo(10, 10);
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(window->Bounds(), BRect(0, 0, 130, 200));
    Hints hints = HintsOf(window);
    // A BRect includes both its edges, so a width of 130 covers 131 pixels and a height of 700
    // covers 701. The hints count pixels.
    EXPECT_EQ(hints.size.min_width, 131);
    EXPECT_EQ(hints.size.max_height, 701);
}

TEST_F(WindowTest, NotResizableWindowKeepsItsSize) {
    RecordingWindow* window =
        Open("Stale", std::make_shared<WindowLog>(), 0x52, BRect(20, 60, 160, 230));
    ASSERT_TRUE(harness::ResizeByUser(window, 400, 400));
    ASSERT_TRUE(harness::WaitIdle());
    // Compares the frame and not just the bounds, so a window that kept its size of 140 by 170 but
    // moved would fail too.
    EXPECT_EQ(window->Frame(), BRect(20, 60, 160, 230));
}

} // namespace
