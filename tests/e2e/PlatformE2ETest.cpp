// The platform's real input path: a demo process on an X server with a window manager, typed
// into and clicked at through the X server (xdotool), reporting what its windows received.

#include "EndToEnd.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Runs action and waits (on X events) until a popup window (a menu) appears on screen.
bool WaitForPopup(const std::function<void()>& action) {
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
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
    return true;
}

class PlatformE2ETest : public ::testing::Test {
protected:
    // One window manager for all the tests: it starts on a display that has never had one.
    static void SetUpTestSuite() {
        char name[] = "/tmp/kalmeno-wm-XXXXXX";
        if (mkdtemp(name) == nullptr)
            return;
        wmFolder = name;
        const std::string ready = wmFolder + "/ready";
        if (mkfifo(ready.c_str(), 0600) != 0)
            return;
        wm = new Child(
            {"openbox", "--sm-disable", "--startup", "sh -c 'echo ready > " + ready + "'"}, false);
        WaitForWindowManager(ready);
        // A keyboard with the Polish letters on it (AltGr), as a Polish user's is. Without
        // them xdotool types "ę" by remapping a spare key for a moment, and a program that
        // reads the key before it has taken in the new map gets another character or none.
        Shell("setxkbmap pl");
    }
    static void TearDownTestSuite() {
        delete wm;
        wm = nullptr;
        std::error_code ignored;
        std::filesystem::remove_all(wmFolder, ignored);
    }

    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr);
        demo = std::make_unique<Child>(std::vector<std::string>{KALMENO_DEMO}, true);
        ASSERT_TRUE(demo->WaitForLine("activated 1"));
        window = Shell("xdotool search --sync --onlyvisible --name 'Kalmeno demo'");
        ASSERT_FALSE(window.empty());
    }

    // Clicks at a point of the window's content.
    void ClickAt(int x, int y) {
        Shell("xdotool mousemove --sync --window " + window + " " + std::to_string(x) + " " +
              std::to_string(y) + " click 1");
    }

    static Child* wm;
    static std::string wmFolder;
    std::unique_ptr<Child> demo;
    std::string window;
};

Child* PlatformE2ETest::wm = nullptr;
std::string PlatformE2ETest::wmFolder;

// Positions in the demo window: its background view starts 19 points down, under the menu.
constexpr int kTop = 19;

TEST_F(PlatformE2ETest, TypedPolishTextAndClicksArriveThroughTheXServer) {
    ClickAt(200, kTop + 20);
    Shell("xdotool type --delay 30 'Zażółć gęślą jaźń'");
    Shell("xdotool key Return");
    // The field's first commit is the text: a lost key fails here and then, not at the timeout.
    std::vector<std::string> seen;
    ASSERT_EQ(demo->WaitForLineStartingWith("commit pole ", &seen),
              "commit pole Zażółć gęślą jaźń");
    EXPECT_EQ(std::count_if(seen.begin(), seen.end(),
                            [](const std::string& l) { return l.rfind("modified pole", 0) == 0; }),
              17)
        << "one modification per typed character";

    // Tab moves on, and leaving a changed field commits it.
    Shell("xdotool key Tab");
    Shell("xdotool type --delay 30 'Łódź'");
    Shell("xdotool key shift+Tab");
    ASSERT_EQ(demo->WaitForLineStartingWith("commit drugie "), "commit drugie Łódź");

    ClickAt(65, kTop + 70);
    ASSERT_TRUE(demo->WaitForLine("button"));
    ClickAt(140, kTop + 70);
    ASSERT_TRUE(demo->WaitForLine("check 1"));
    // Row 2 of the list (rows are 14 high, inside a 2 point border).
    ClickAt(40, kTop + 140 + 2 + 2 * 14 + 7);
    ASSERT_TRUE(demo->WaitForLine("select 2"));
}

// Windows opened one after another from the keyboard (Ctrl+N), each typed into the moment
// the window manager has made it active, while the program is still settling its focus:
// every key reaches the new window's field, the first one included.
TEST_F(PlatformE2ETest, KeysTypedIntoAWindowThatHasJustOpenedAllArrive) {
    for (int i = 1; i <= 6; ++i) {
        SCOPED_TRACE(i);
        const std::string n = std::to_string(i);
        // Keys of the keyboard map only: xdotool types other letters by remapping a spare key
        // for each, which at this speed can outrun the client's copy of the map (Polish
        // letters are typed, slower, above).
        const std::string text = "Faktura " + n + " z dnia";
        Shell("xdotool windowactivate --sync " + window + " key ctrl+n");
        ASSERT_TRUE(demo->WaitForLine("opened " + n));
        const std::string opened =
            Shell("xdotool search --sync --onlyvisible --name '^Nowe okno " + n + "$'");
        ASSERT_FALSE(opened.empty());
        Shell("xdotool windowactivate --sync " + opened + " type --delay 1 '" + text + "'");
        Shell("xdotool key Return");
        std::vector<std::string> seen;
        EXPECT_EQ(demo->WaitForLineStartingWith("commit nowe" + n + " ", &seen),
                  "commit nowe" + n + " " + text)
            << "a key typed into the new window was lost";
        EXPECT_EQ(std::count_if(seen.begin(), seen.end(),
                                [&](const std::string& l) {
                                    return l.rfind("modified nowe" + n + " ", 0) == 0;
                                }),
                  long(text.size()))
            << "one modification per typed character";
    }
}

TEST_F(PlatformE2ETest, MenusWorkByMouseAndByShortcut) {
    // A click on "Plik" opens its menu; once the popup is on screen, Down and Return pick
    // its first item.
    ASSERT_TRUE(WaitForPopup([this] { ClickAt(15, 9); }));
    Shell("xdotool key Down Return");
    ASSERT_TRUE(demo->WaitForLine("menu Witaj"));
    Shell("xdotool key ctrl+w");
    ASSERT_TRUE(demo->WaitForLine("menu Zamknij"));
    ASSERT_TRUE(demo->WaitForLine("end"));
    EXPECT_EQ(demo->Wait(), 0);
}

TEST_F(PlatformE2ETest, ActivationFollowsTheWindowManagerAndTheCloseBoxAsksFirst) {
    Child other({"xlogo"}, false);
    const std::string logo = Shell("xdotool search --sync --onlyvisible --class xlogo");
    ASSERT_FALSE(logo.empty());
    Shell("xdotool windowactivate --sync " + logo);
    ASSERT_TRUE(demo->WaitForLine("activated 0"));
    ClickAt(400, kTop + 400);
    ASSERT_TRUE(demo->WaitForLine("activated 1"));
    // The window manager's close (Alt+F4 in openbox) is the close box.
    Shell("xdotool key --window " + window + " alt+F4");
    ASSERT_TRUE(demo->WaitForLine("quit requested"));
    ASSERT_TRUE(demo->WaitForLine("end"));
    EXPECT_EQ(demo->Wait(), 0);
}

} // namespace
