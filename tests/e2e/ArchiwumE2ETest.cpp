// The real program on an X server with a window manager, driven through the X server
// (xdotool) as a user would: two invoices saved from the invoice window, one of them found in
// the archive window by its buyer and opened; the window it opens holds that invoice, locked.

#include "EndToEnd.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The visible windows with this title (a regular expression), as xdotool finds them.
std::set<std::string> WindowsNamed(const std::string& title) {
    std::set<std::string> ids;
    std::istringstream lines(Shell("xdotool search --onlyvisible --name '" + title + "'"));
    for (std::string id; std::getline(lines, id);)
        if (!id.empty())
            ids.insert(id);
    return ids;
}

// Runs the action, then waits on the X server's own notices of windows coming and going
// (never on time) until done() holds.
void AfterWindowsChange(const std::function<void()>& action, const std::function<bool()>& done) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    action();
    while (!done()) {
        XEvent event;
        XNextEvent(display, &event);
    }
    XCloseDisplay(display);
}

// Runs the action and returns the one window with the title that appeared after it.
std::string NewWindow(const std::string& title, const std::function<void()>& action) {
    const std::set<std::string> before = WindowsNamed(title);
    std::string found;
    AfterWindowsChange(action, [&] {
        for (const std::string& id : WindowsNamed(title))
            if (!before.count(id))
                found = id;
        return !found.empty();
    });
    return found;
}

// Runs the action and waits until a menu (a window the window manager leaves alone) is up.
void OpensPopup(const std::function<void()>& action) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    action();
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify && event.xmap.override_redirect)
            break;
    }
    XCloseDisplay(display);
}

// Whether anything dark (text) is drawn in the rectangle of the window.
bool DrawnIn(Display* display, Window window, int x, int y, int w, int h) {
    XImage* image = XGetImage(display, window, x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (!image)
        return false;
    bool dark = false;
    for (int j = 0; j < h && !dark; ++j)
        for (int i = 0; i < w && !dark; ++i) {
            const unsigned long pixel = XGetPixel(image, i, j);
            const unsigned long r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
            dark = r < 100 && g < 100 && b < 100;
        }
    XDestroyImage(image);
    return dark;
}

// Rows of the archive list in its window: the list at (5, 35) inside a 2 point border, rows
// 14 high, text from 4 points in.
constexpr int kRowLeft = 11, kRowTop = 37, kRowHeight = 14, kRowWidth = 300;

// Waits until the list shows exactly `rows` lines among its first three: what the user sees,
// read off the screen. Each look is an X round trip; nothing waits on time.
void WaitForRows(const std::string& window, int rows) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const Window id = Window(std::stoul(window));
    auto shown = [&] {
        for (int row = 0; row < 3; ++row)
            if (DrawnIn(display, id, kRowLeft, kRowTop + row * kRowHeight + 1, kRowWidth,
                        kRowHeight - 2) != (row < rows))
                return false;
        return true;
    };
    while (!shown())
        XSync(display, False);
    XCloseDisplay(display);
}

void ClickAt(const std::string& window, int x, int y) {
    Shell("xdotool mousemove --sync --window " + window + " " + std::to_string(x) + " " +
          std::to_string(y) + " click 1");
}

void Type(const std::string& text) {
    Shell("xdotool type --delay 20 '" + text + "'");
}

// Waits (on the file system's notices, not on time) for the next file to be saved into the
// archive directory, whole: the program writes a temporary file and renames it.
class ArchiveWatch {
public:
    explicit ArchiveWatch(const std::string& dir) : fFd(inotify_init()) {
        if (fFd >= 0)
            inotify_add_watch(fFd, dir.c_str(), IN_MOVED_TO);
    }
    ~ArchiveWatch() {
        if (fFd >= 0)
            close(fFd);
    }
    ArchiveWatch(const ArchiveWatch&) = delete;
    ArchiveWatch& operator=(const ArchiveWatch&) = delete;

    // The name of the next file renamed into the directory.
    std::string NextSaved() {
        alignas(inotify_event) char buffer[4096];
        const ssize_t got = read(fFd, buffer, sizeof buffer);
        if (got < ssize_t(sizeof(inotify_event)))
            return "";
        const auto* event = reinterpret_cast<const inotify_event*>(buffer);
        return event->len > 0 ? std::string(event->name) : std::string();
    }

private:
    int fFd;
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Positions: the launcher's buttons; in an invoice window, the menu bar and (below it, 21
// down) the buyer's name entry; in the archive window, its controls.
constexpr int kNowaFakturaY = 10, kArchiwumY = 35, kLauncherX = 70;
constexpr int kBuyerX = 435, kBuyerY = 111;
constexpr int kPlikX = 15, kPlikY = 9, kZapiszX = 23, kZapiszY = 43;
constexpr int kSearchX = 200, kSearchY = 19, kSzukajX = 373, kSzukajY = 17;
constexpr int kOpenX = 347, kOpenY = 385;

class ArchiwumE2ETest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr);
        char name[] = "/tmp/kalmeno-e2e-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        work = name;
        previous = std::filesystem::current_path();
        std::filesystem::current_path(work);
        const std::string ready = work + "/wm-ready";
        ASSERT_EQ(mkfifo(ready.c_str(), 0600), 0);
        wm = std::make_unique<Child>(std::vector<std::string>{
            "openbox", "--sm-disable", "--startup", "sh -c 'echo ready > " + ready + "'"});
        ASSERT_TRUE(WaitForWindowManager(ready));
        launcher = NewWindow("^Kalmeno 0\\.6\\.1$", [this] {
            program = std::make_unique<Child>(std::vector<std::string>{KALMENO_BINARY});
        });
    }
    void TearDown() override {
        program.reset();
        wm.reset();
        std::error_code ignored;
        std::filesystem::current_path(previous, ignored);
        std::filesystem::remove_all(work, ignored);
    }

    // Saves through "Plik" > "Zapisz" and returns the name of the file written.
    std::string Save(const std::string& invoice) {
        ArchiveWatch watch(".kalmeno/archiwum");
        OpensPopup([&] { ClickAt(invoice, kPlikX, kPlikY); });
        ClickAt(invoice, kZapiszX, kZapiszY);
        return watch.NextSaved();
    }

    std::string work;
    std::filesystem::path previous;
    std::unique_ptr<Child> wm;
    std::unique_ptr<Child> program;
    std::string launcher;
};

TEST_F(ArchiwumE2ETest, TwoInvoicesSavedOneFoundByItsBuyerAndOpenedLocked) {
    ASSERT_FALSE(launcher.empty());
    std::string files[2];
    const char* const buyers[2] = {"Hurtownia Alfa", "Sklep Beta"};
    for (int i = 0; i < 2; ++i) {
        const std::string invoice =
            NewWindow("^Faktura$", [&] { ClickAt(launcher, kLauncherX, kNowaFakturaY); });
        ASSERT_FALSE(invoice.empty());
        ClickAt(invoice, kBuyerX, kBuyerY);
        Type(buyers[i]);
        Shell("xdotool key Return");
        files[i] = Save(invoice);
        ASSERT_NE(files[i].find(".fvt"), std::string::npos) << files[i];
        ASSERT_NE(ReadFile(".kalmeno/archiwum/" + files[i]).find(buyers[i]), std::string::npos);
    }
    ASSERT_NE(files[0], files[1]);

    const std::string archive =
        NewWindow("^Archiwum faktur VAT$", [&] { ClickAt(launcher, kLauncherX, kArchiwumY); });
    ASSERT_FALSE(archive.empty());
    WaitForRows(archive, 2);
    ClickAt(archive, kSearchX, kSearchY);
    Type("beta");
    ClickAt(archive, kSzukajX, kSzukajY);
    WaitForRows(archive, 1);

    ClickAt(archive, kRowLeft + 40, kRowTop + kRowHeight / 2);
    // One more invoice window opens, and the archive window closes (the box is not ticked).
    const std::string opened = NewWindow("^Faktura$", [&] { ClickAt(archive, kOpenX, kOpenY); });
    ASSERT_FALSE(opened.empty());
    AfterWindowsChange([] {}, [] { return WindowsNamed("^Archiwum faktur VAT$").empty(); });
    EXPECT_EQ(WindowsNamed("^Faktura$").size(), 3u);

    // The opened window holds Beta's invoice and is locked: typing into its buyer field
    // changes nothing, and saving it writes Beta's file again with Beta's buyer.
    std::filesystem::remove(".kalmeno/archiwum/" + files[1]);
    ClickAt(opened, kBuyerX, kBuyerY);
    Type("XYZ");
    Shell("xdotool key Return");
    EXPECT_EQ(Save(opened), files[1]);
    const std::string saved = ReadFile(".kalmeno/archiwum/" + files[1]);
    EXPECT_NE(saved.find("Sklep Beta"), std::string::npos);
    EXPECT_EQ(saved.find("XYZ"), std::string::npos) << "the opened invoice is locked";
}

// "Otwórz" with nothing selected leaves the window as it was; Enter in the search field
// searches; a double click on a line opens it as "Otwórz" does, and the window closes.
TEST_F(ArchiwumE2ETest, EnterSearchesAndADoubleClickOpensWhileOpenWithNothingSelectedStays) {
    ASSERT_FALSE(launcher.empty());
    const char* const buyers[2] = {"Hurtownia Alfa", "Sklep Beta"};
    std::string files[2];
    for (int i = 0; i < 2; ++i) {
        const std::string invoice =
            NewWindow("^Faktura$", [&] { ClickAt(launcher, kLauncherX, kNowaFakturaY); });
        ASSERT_FALSE(invoice.empty());
        ClickAt(invoice, kBuyerX, kBuyerY);
        Type(buyers[i]);
        Shell("xdotool key Return");
        files[i] = Save(invoice);
    }
    const std::string archive =
        NewWindow("^Archiwum faktur VAT$", [&] { ClickAt(launcher, kLauncherX, kArchiwumY); });
    ASSERT_FALSE(archive.empty());
    WaitForRows(archive, 2);

    // Handled before the keys that follow, on the window's one thread: once the search has
    // shown its line, the click is known to have closed nothing.
    ClickAt(archive, kOpenX, kOpenY);
    ClickAt(archive, kSearchX, kSearchY);
    Type("beta");
    Shell("xdotool key Return");
    WaitForRows(archive, 1);
    EXPECT_EQ(WindowsNamed("^Archiwum faktur VAT$").size(), 1u);
    EXPECT_EQ(WindowsNamed("^Faktura$").size(), 2u);

    // Beta's invoice opens with a double click on its line.
    const std::string opened = NewWindow("^Faktura$", [&] {
        Shell("xdotool mousemove --sync --window " + archive + " " + std::to_string(kRowLeft + 40) +
              " " + std::to_string(kRowTop + kRowHeight / 2) + " click --repeat 2 --delay 80 1");
    });
    ASSERT_FALSE(opened.empty());
    AfterWindowsChange([] {}, [] { return WindowsNamed("^Archiwum faktur VAT$").empty(); });
    std::filesystem::remove(".kalmeno/archiwum/" + files[1]);
    EXPECT_EQ(Save(opened), files[1]);
    EXPECT_NE(ReadFile(".kalmeno/archiwum/" + files[1]).find("Sklep Beta"), std::string::npos);
}

} // namespace
