// The number a new invoice takes: always in 1 ... 99999999, never taken when it cannot be
// recorded, and the invoice then not saved until it can; and what a failed save of the
// archive file names as its cause.
#include "tests/editor/EditorRun.h"

#include "editor/KorektaNumer.h"
#include "platform/BAlert.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

class FakturaNumberTest : public EditorTest {
protected:
    // Answers the alert with this title the program waits on; its text, or "" when none.
    std::string AnswerAlert(const char* title = "Błąd") {
        harness::WaitIdle();
        BAlert* alert = harness::FindAlert(title);
        if (alert == nullptr)
            return "";
        const std::string text = harness::AlertText(alert);
        EXPECT_TRUE(harness::PressButton(alert, "OK"));
        harness::WaitIdle();
        return text;
    }

    int ConfigNumber() {
        DataGuard guard(App()->dataLock);
        return App()->config.fNum;
    }

    static int ArchivedCount() {
        int n = 0;
        for ([[maybe_unused]] const auto& entry :
             std::filesystem::directory_iterator(".kalmeno/archiwum"))
            ++n;
        return n;
    }
};

// The configuration could not be read at start (a FIFO by its name here; no permission in
// the end-to-end test): it is not written over, so no number can be recorded. The form says
// so and takes none, its saves are refused; once the cause is gone (the file readable again)
// the next save takes the file's number and records the next one.
TEST_F(FakturaNumberTest, NoNumberIsTakenWhileTheConfigurationCannotBeWrittenAndOneIsOnceItCan) {
    std::filesystem::create_directories(".kalmeno/archiwum");
    ASSERT_EQ(::mkfifo(".kalmeno/config.dat", 0666), 0);
    program.emplace();
    const std::string atStart = AnswerAlert("Kalmeno");
    EXPECT_NE(atStart.find(".kalmeno/config.dat"), std::string::npos) << atStart;
    EXPECT_NE(atStart.find("potok (FIFO)"), std::string::npos) << atStart;

    FakturaWnd* window = NewInvoice();
    ASSERT_NE(window, nullptr);
    const std::string told = AnswerAlert();
    EXPECT_NE(told.find("Numeru faktury nie można zapisać"), std::string::npos) << told;
    EXPECT_NE(told.find("nie można jej zapisać"), std::string::npos) << told;
    EXPECT_EQ(harness::Text(window->form->fakturaNr), "");
    for (int attempt = 0; attempt < 2; ++attempt) {
        ASSERT_TRUE(harness::PickMenuItem(window, {"Plik", "Zapisz"}));
        EXPECT_NE(AnswerAlert().find("Numeru faktury nie można zapisać"), std::string::npos);
        EXPECT_EQ(ArchivedCount(), 0);
    }
    struct stat info;
    ASSERT_EQ(::lstat(".kalmeno/config.dat", &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the configuration was written over";

    // The cause mended: a readable configuration whose next number is 42.
    ASSERT_EQ(::unlink(".kalmeno/config.dat"), 0);
    ConfigValues values;
    values.fNum = 42;
    values.texts[0] = "Firma z pliku";
    WriteFile(".kalmeno/config.dat", ConfigFile(values));
    ASSERT_TRUE(harness::PickMenuItem(window, {"Plik", "Zapisz"}));
    EXPECT_EQ(AnswerAlert(), "");
    EXPECT_EQ(harness::Text(window->form->fakturaNr), NumberText(42));
    EXPECT_TRUE(std::filesystem::exists(ArchiveFileOf(NumberText(42))));
    KLConfig onDisk;
    EXPECT_EQ(onDisk.Read(".kalmeno/config.dat"), FileState::Loaded);
    EXPECT_EQ(onDisk.fNum, 43);
    EXPECT_STREQ(onDisk.sNaz.data, "Firma z pliku") << "the file's configuration is the program's";
    EXPECT_EQ(ConfigNumber(), 43);
}

// The correction series lives in the same file: while the configuration is left alone its
// number is not recorded either, and the file is not written over.
TEST_F(FakturaNumberTest, ACorrectionNumberIsNotRecordedOverAConfigurationLeftAlone) {
    std::filesystem::create_directories(".kalmeno/archiwum");
    ASSERT_EQ(::mkfifo(".kalmeno/config.dat", 0666), 0);
    program.emplace();
    EXPECT_NE(AnswerAlert("Kalmeno"), "");
    const korekta_numer::Taken taken = korekta_numer::Take(App(), 2026);
    EXPECT_FALSE(taken.kept);
    korekta_numer::GiveBack(App(), taken.number);
    struct stat info;
    ASSERT_EQ(::lstat(".kalmeno/config.dat", &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the configuration was written over";
}

// At the top of the range the number is still given, with word that numbering must be set
// anew; numbering goes on from 1, recorded at once. Nothing overflows.
TEST_F(FakturaNumberTest, TheLastNumberOfTheRangeIsGivenWithWordThatNumberingMustBeReset) {
    ConfigValues values;
    values.fNum = 99999998;
    Start(values);
    FakturaWnd* first = NewInvoice();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(AnswerAlert(), "");
    EXPECT_EQ(harness::Text(first->form->fakturaNr), NumberText(99999998));
    FakturaWnd* last = NewInvoice();
    ASSERT_NE(last, nullptr);
    const std::string told = AnswerAlert();
    EXPECT_NE(told.find("ostatni możliwy numer (99999999)"), std::string::npos) << told;
    EXPECT_NE(told.find("Konfiguracja"), std::string::npos) << told;
    EXPECT_EQ(harness::Text(last->form->fakturaNr), NumberText(99999999));
    EXPECT_EQ(ConfigNumber(), 1);
    KLConfig onDisk;
    ASSERT_EQ(onDisk.Read(".kalmeno/config.dat"), FileState::Loaded);
    EXPECT_EQ(onDisk.fNum, 1);
}

// A failed save names its cause where it is known, instead of the disk and the permissions.
TEST_F(FakturaNumberTest, AFailedSaveNamesAnArchiveThatIsAFileAndANumberTooLongForAName) {
    Start();
    FakturaWnd* window = NewInvoice();
    ASSERT_NE(window, nullptr);
    Retype(window->form->fakturaNr, std::string(300, '7'));
    ASSERT_TRUE(harness::PickMenuItem(window, {"Plik", "Zapisz"}));
    std::string told = AnswerAlert();
    EXPECT_NE(told.find("numer faktury jest za długi"), std::string::npos) << told;
    EXPECT_EQ(told.find("miejsce na dysku"), std::string::npos) << told;

    Retype(window->form->fakturaNr, "00001/2026");
    std::filesystem::remove_all(".kalmeno/archiwum");
    WriteFile(".kalmeno/archiwum", "not a directory");
    ASSERT_TRUE(harness::PickMenuItem(window, {"Plik", "Zapisz"}));
    told = AnswerAlert();
    EXPECT_NE(told.find(".kalmeno/archiwum jest plikiem, a nie katalogiem"), std::string::npos)
        << told;
    EXPECT_EQ(told.find("miejsce na dysku"), std::string::npos) << told;
}

} // namespace
