// The shut-down save that fails, in the running program: "Wyjście" tells the user and lets
// them choose. The save is made to fail without any fault injection: a directory put, once
// the program runs, where a store file is to go is no file the save may replace. (One there
// at start is a file that cannot be read, left alone for the whole run.)

#include "tests/windows/KalmenoRun.h"

#include "platform/BAlert.h"

#include <sys/stat.h>

namespace {

const char* const kGoods = ".kalmeno/towary.dat";

class ShutDownSaveTest : public ::testing::Test {
protected:
    ShutDownSaveTest() { mkdir(".kalmeno", 0777); }

    // In the way of the goods store.
    static void Obstruct() { ASSERT_EQ(mkdir(kGoods, 0777), 0); }

    // "Wyjście", then the alert it brought up.
    BAlert* PressWyjscie(KalmenoRun& program) {
        if (!harness::Click(harness::FindView(program.Launcher(), "wyjscie")) ||
            !harness::WaitIdle())
            return nullptr;
        return harness::FindAlert("Błąd");
    }

    static bool IsFile(const char* path) {
        struct stat info;
        return ::stat(path, &info) == 0 && S_ISREG(info.st_mode);
    }

    ScratchWorkingDirectory directory;
};

TEST_F(ShutDownSaveTest, AFailedSaveAsksAndTheProgramRunsOnUntilTheSaveSucceeds) {
    KalmenoRun program;
    Obstruct();
    BAlert* alert = PressWyjscie(program);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(harness::ButtonLabels(alert),
              (std::vector<std::string>{"Wróć", "Zakończ bez zapisu", "Spróbuj ponownie"}));
    EXPECT_NE(harness::AlertText(alert).find(".kalmeno"), std::string::npos);

    // Trying again while the fault is still there asks again.
    ASSERT_TRUE(harness::Enter(alert));
    ASSERT_TRUE(harness::WaitIdle());
    alert = harness::FindAlert("Błąd");
    ASSERT_NE(alert, nullptr) << "the second failed save was not told";

    // "Wróć": the program runs on, its launcher open.
    ASSERT_TRUE(harness::PressKey(alert, harness::key::Escape));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(harness::FindAlert("Błąd"), nullptr);
    ASSERT_NE(program.Launcher(), nullptr);

    // The fault gone, "Wyjście" saves and ends the program.
    ASSERT_EQ(::rmdir(kGoods), 0);
    ASSERT_TRUE(harness::Click(harness::FindView(program.Launcher(), "wyjscie")));
    program.WaitEnded();
    EXPECT_TRUE(IsFile(kGoods));
    EXPECT_TRUE(IsFile(".kalmeno/config.dat"));
}

TEST_F(ShutDownSaveTest, QuittingWithoutSavingIsTheUsersOwnChoice) {
    KalmenoRun program;
    Obstruct();
    BAlert* alert = PressWyjscie(program);
    ASSERT_NE(alert, nullptr);
    ASSERT_TRUE(harness::PressButton(alert, "Zakończ bez zapisu"));
    program.WaitEnded();
    // The other files were written; the one in the way stays as it was.
    EXPECT_TRUE(IsFile(".kalmeno/config.dat"));
    EXPECT_FALSE(IsFile(kGoods));
}

} // namespace
