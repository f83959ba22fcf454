// The backup window of the running program: opened from the launcher, a copy made through its
// file dialog while an invoice window is open, restored into a new folder byte for byte, the
// program's own folder never restored over; and the reminder at start.
#include "tests/windows/KalmenoRun.h"

#include "kopia/KopiaZapasowa.h"
#include "platform/BAlert.h"
#include "platform/BTextControl.h"
#include "tests/support/SampleInvoice.h"
#include "windows/KopiaDlg.h"

#include <ctime>

namespace {

class KopiaDlgTest : public ::testing::Test {
protected:
    static bool SetField(BWindow* window, BTextControl* field, const std::string& text) {
        if (!harness::Click(field) || !harness::PressKey(window, harness::key::End))
            return false;
        for (size_t i = harness::Text(field).size(); i > 0; --i)
            harness::PressKey(window, harness::key::BackSpace);
        return harness::TypeKeys(window, text) && harness::WaitIdle();
    }

    // Presses the window's button, answers the file dialog with `path` and "Zapisz".
    static void Answer(KopiaDlg* dlg, const char* button, const char* title,
                       const std::vector<std::string>& paths) {
        ASSERT_TRUE(harness::Click(harness::FindView(dlg, button)));
        for (const std::string& path : paths) {
            ASSERT_TRUE(harness::WaitIdle());
            BWindow* dialog = harness::FindWindow(title);
            ASSERT_NE(dialog, nullptr) << title;
            auto* field = harness::Find<BTextControl>(dialog, "plik");
            ASSERT_TRUE(SetField(dialog, field, path));
            ASSERT_TRUE(harness::PressButton(dialog, "Zapisz"));
        }
        ASSERT_TRUE(harness::WaitIdle());
    }

    ScratchWorkingDirectory directory;
};

TEST_F(KopiaDlgTest, ACopyMadeWhileAnInvoiceIsOpenRestoresByteForByte) {
    KalmenoRun program;
    Faktura f;
    FillSampleInvoice(f);
    ASSERT_TRUE(f.SaveToFile(".kalmeno/archiwum/fvat_00012_2004.fvt"));
    ASSERT_TRUE(harness::Click(harness::FindView(program.Launcher(), "nowafaktura")));
    ASSERT_TRUE(harness::Click(harness::FindView(program.Launcher(), "kopia")));
    ASSERT_TRUE(harness::WaitIdle());
    auto* dlg = dynamic_cast<KopiaDlg*>(harness::FindWindow("Kopia zapasowa"));
    ASSERT_NE(dlg, nullptr);

    const std::string copy = directory.path + "/kopia.tar.gz";
    Answer(dlg, "utworz", "Zapisz kopię zapasową", {copy});
    BAlert* told = harness::FindAlert("Kopia zapasowa");
    ASSERT_NE(told, nullptr);
    EXPECT_NE(harness::AlertText(told).find("Zapisano kopię zapasową"), std::string::npos)
        << harness::AlertText(told);
    ASSERT_TRUE(harness::PressButton(told, "OK"));
    ASSERT_TRUE(harness::WaitIdle());
    // The stores and the configuration were written before the copy: the copy holds them.
    ASSERT_TRUE(std::filesystem::exists(".kalmeno/config.dat"));
    EXPECT_GT(kopia::OstatniaKopia(".kalmeno"), std::time(nullptr) - 60);

    Answer(dlg, "przywroc", "Przywróć z kopii", {copy, directory.path + "/nowe"});
    told = harness::FindAlert("Kopia zapasowa");
    ASSERT_NE(told, nullptr);
    EXPECT_NE(harness::AlertText(told).find("Przywrócono"), std::string::npos);
    ASSERT_TRUE(harness::PressButton(told, "OK"));
    ASSERT_TRUE(harness::WaitIdle()); // the window takes input again once the alert is gone
    for (const char* file : {"archiwum/fvat_00012_2004.fvt", "config.dat", "towary.dat"})
        EXPECT_EQ(ReadFile(directory.path + "/nowe/.kalmeno/" + file),
                  ReadFile(std::string(".kalmeno/") + file))
            << file;

    // The folder the program works on is not restored over.
    Answer(dlg, "przywroc", "Przywróć z kopii", {copy, directory.path});
    told = harness::FindAlert("Kopia zapasowa");
    ASSERT_NE(told, nullptr);
    EXPECT_NE(harness::AlertText(told).find("na których program teraz pracuje"), std::string::npos);
    ASSERT_TRUE(harness::PressButton(told, "OK"));
}

TEST_F(KopiaDlgTest, AnOldBackupIsRemindedOfAtStart) {
    std::filesystem::create_directories(".kalmeno");
    ASSERT_TRUE(kopia::ZapiszDateKopii(".kalmeno", std::time(nullptr) - 40 * 86400));
    KalmenoRun program;
    BAlert* reminder = harness::FindAlert("Kopia zapasowa");
    ASSERT_NE(reminder, nullptr);
    EXPECT_NE(harness::AlertText(reminder).find("ma 40 dni"), std::string::npos)
        << harness::AlertText(reminder);
}

TEST_F(KopiaDlgTest, ARecentBackupAndANewFolderAreNotRemindedOf) {
    std::filesystem::create_directories(".kalmeno");
    ASSERT_TRUE(kopia::ZapiszDateKopii(".kalmeno", std::time(nullptr) - 2 * 86400));
    KalmenoRun program;
    EXPECT_EQ(harness::FindAlert("Kopia zapasowa"), nullptr);
}

} // namespace
