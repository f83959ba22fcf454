// Printing from the invoice window: the save before any dialog, the page set-up only at the
// first print of the run, the job dialog with its printers and "Plik PDF", cancelling, what
// the user is told when a print fails, the settings shared by every invoice window, and a
// real CUPS scheduler taking the job.

#include "PdfPages.h"
#include "tests/editor/EditorRun.h"

#include "platform/BAlert.h"
#include "platform/BListView.h"
#include "platform/BPrintJob.h"
#include "platform/PrintLabelView.h"
#include "platform/PrintSettings.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <poll.h>
#include <set>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

const char kPageSetUp[] = "Ustawienia strony";
const char kJob[] = "Drukowanie";

// The file offered for a variant: the number made a file name, the variant, ".pdf".
std::string FileNameOf(const std::string& number, const char* variant) {
    std::string name = number;
    for (char& c : name)
        if (c == '/' || c == ' ')
            c = '_';
    return name + "_" + variant + ".pdf";
}

class PrintTest : public EditorTest {
protected:
    void SetUp() override {
        home = directory.path + "/dom";
        std::filesystem::create_directories(home);
        ::setenv("HOME", home.c_str(), 1);
        // No scheduler unless a test starts one: a socket nobody listens on.
        ::setenv("CUPS_SERVER", (directory.path + "/no-scheduler.sock").c_str(), 1);
    }

    void StartProgram() {
        ConfigValues config;
        config.fNum = 12;
        config.texts[0] = "Sprzedawca Sp. z o.o.";
        config.texts[7] = "Kraków";
        Start(config);
    }

    // A new invoice with a buyer and two lines.
    FakturaWnd* FilledInvoice(const std::string& buyer = "Firma Nowak") {
        FakturaWnd* window = NewInvoice();
        if (window == nullptr)
            return nullptr;
        FakturaView* form = window->form;
        Retype(form->nabywcaNazwa, buyer);
        harness::Click(form->gotowka);
        harness::Click(form->addStuffButton);
        harness::Click(form->addStuffButton);
        harness::WaitIdle();
        Retype(form->rows[0]->nazwa, "Papier A4");
        Retype(form->rows[0]->cenaNetto, "12,5");
        Retype(form->rows[0]->stawkaVat, "22");
        Retype(form->rows[1]->nazwa, "Usługa ksero");
        Retype(form->rows[1]->cenaNetto, "0,30");
        Retype(form->rows[1]->stawkaVat, "zw");
        return window;
    }

    static std::string Number(FakturaWnd* window) { return window->form->invoice.number.data; }

    // Answers the page set-up: the paper row to choose (-1 keeps it) and the button.
    static void AnswerPageSetUp(const std::string& button, int paper = -1, int index = 0) {
        BWindow* dialog = harness::FindWindow(kPageSetUp, index);
        ASSERT_NE(dialog, nullptr);
        if (paper >= 0) {
            ASSERT_TRUE(harness::ClickListRow(harness::Find<BListView>(dialog, "Paper"), paper));
            harness::WaitIdle();
        }
        if (button.empty())
            ASSERT_TRUE(harness::CloseBox(dialog));
        else
            ASSERT_TRUE(harness::PressButton(dialog, button));
        ASSERT_TRUE(harness::WaitIdle());
    }

    // Answers the job dialog; with "Drukuj", waits until the printing thread has committed
    // the job too (and any alert about it is up).
    static void AnswerJob(const std::string& button, int index = 0) {
        BWindow* dialog = harness::FindWindow(kJob, index);
        ASSERT_NE(dialog, nullptr);
        if (button.empty())
            ASSERT_TRUE(harness::CloseBox(dialog));
        else
            ASSERT_TRUE(harness::PressButton(dialog, button));
        ASSERT_TRUE(harness::WaitIdle());
        BPrintJob::WaitForBackgroundCommits();
        ASSERT_TRUE(harness::WaitIdle());
    }

    static BTextControl* FileField(BWindow* dialog) {
        return harness::Find<BTextControl>(dialog, "File");
    }

    BMessage Settings() {
        DataGuard guard(App()->dataLock);
        return App()->printSettings ? *App()->printSettings : BMessage();
    }

    std::string Setting(const char* field) {
        const BMessage settings = Settings();
        return platform::print::StringOf(&settings, field, "(none)");
    }

    bool HasSettings() {
        DataGuard guard(App()->dataLock);
        return App()->printSettings != nullptr;
    }

    std::vector<std::string> PdfFilesAtHome() const {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home))
            if (entry.is_regular_file() && entry.path().extension() == ".pdf")
                found.push_back(entry.path().string());
        return found;
    }

    // The item names printed in the name column of the first page, top to bottom (for
    // invoices of two lines: the totals follow at 240).
    static std::vector<std::string> Names(const std::string& file) {
        std::map<double, std::string> rows;
        for (const pdf::Word& w : pdf::Words(file)) {
            const double x = w.xMin - BPrintJob::kMarginLeft;
            const double y = w.Baseline() - BPrintJob::kMarginTop;
            if (w.page == 0 && x > 46 && x < 177 && y > 200 && y < 238) {
                std::string& row = rows[std::round(y)];
                row += (row.empty() ? "" : " ") + w.text;
            }
        }
        std::vector<std::string> names;
        for (const auto& [y, text] : rows)
            names.push_back(text);
        return names;
    }

    static bool NoDialogOrAlert() {
        return !harness::FindWindow(kPageSetUp) && !harness::FindWindow(kJob) &&
               !harness::FindAlert(kJob) && !harness::FindAlert("Błąd");
    }

    std::string home;
};

TEST_F(PrintTest, PrintsToAPdfFileAfterSavingAndAsksThePageSetUpOnlyAtTheFirstPrint) {
    StartProgram();
    FakturaWnd* window = FilledInvoice();
    ASSERT_NE(window, nullptr);
    const std::string number = Number(window);
    const std::string archived = ArchiveFileOf(number);
    ASSERT_FALSE(std::filesystem::exists(archived));

    Post(window, MSG_PRINT_ORIGINAL);
    // Saved before any dialog; the dialog blocks the invoice window.
    EXPECT_TRUE(std::filesystem::exists(archived));
    BWindow* page = harness::FindWindow(kPageSetUp);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(harness::IsBlocked(window));
    BListView* papers = harness::Find<BListView>(page, "Paper");
    EXPECT_EQ(harness::ListTexts(papers),
              (std::vector<std::string>{"A4 (210 × 297 mm)", "Letter (216 × 279 mm)"}));
    EXPECT_EQ(harness::Selection(papers), 0);
    EXPECT_FALSE(HasSettings());
    AnswerPageSetUp("OK");

    // No scheduler: only the file is offered, and the dialog says why.
    BWindow* job = harness::FindWindow(kJob);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(harness::FindWindow(kPageSetUp), nullptr);
    BListView* destinations = harness::Find<BListView>(job, "Destinations");
    EXPECT_EQ(harness::ListTexts(destinations), std::vector<std::string>{"Plik PDF"});
    EXPECT_EQ(harness::Selection(destinations), 0);
    EXPECT_NE(harness::Find<PrintLabelView>(job, "NoPrinter")->Text().find("Nie znaleziono"),
              std::string::npos);
    const std::string file = home + "/" + FileNameOf(number, "oryginal");
    EXPECT_EQ(harness::Text(FileField(job)), file);
    EXPECT_TRUE(harness::Enabled(FileField(job)));
    EXPECT_FALSE(harness::Enabled(harness::Find<BTextControl>(job, "Copies")));
    AnswerJob("Drukuj");

    EXPECT_TRUE(NoDialogOrAlert());
    EXPECT_FALSE(harness::IsBlocked(window));
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_NE(pdf::Text(file).find("FAKTURA VAT nr " + number + " (oryginał)"), std::string::npos);
    EXPECT_NE(pdf::Text(file).find("Firma Nowak"), std::string::npos);
    EXPECT_EQ(Names(file), (std::vector<std::string>{"Papier A4", "Usługa ksero"}));
    EXPECT_NE(pdf::Run("pdfinfo '" + file + "'").find("595.28 x 841.89"), std::string::npos);
    EXPECT_EQ(PdfFilesAtHome().size(), 1u);
    EXPECT_EQ(Setting(platform::print::kPaper), "A4");

    // The second print: only the job dialog, in the folder chosen before, with the name of
    // the copy; the original stays.
    Post(window, MSG_PRINT_COPY);
    EXPECT_EQ(harness::FindWindow(kPageSetUp), nullptr);
    job = harness::FindWindow(kJob);
    ASSERT_NE(job, nullptr);
    const std::string copy = home + "/" + FileNameOf(number, "kopia");
    EXPECT_EQ(harness::Text(FileField(job)), copy);
    AnswerJob("Drukuj");
    EXPECT_TRUE(NoDialogOrAlert());
    EXPECT_NE(pdf::Text(copy).find("FAKTURA VAT nr " + number + " (kopia)"), std::string::npos);
    EXPECT_NE(pdf::Text(file).find("(oryginał)"), std::string::npos);
    Post(window, MSG_PRINT_DUPLICATE);
    const std::string duplicate = home + "/" + FileNameOf(number, "duplikat");
    ASSERT_NE(harness::FindWindow(kJob), nullptr);
    EXPECT_EQ(harness::Text(FileField(harness::FindWindow(kJob))), duplicate);
    AnswerJob("Drukuj");
    EXPECT_NE(pdf::Text(duplicate).find("(duplikat)"), std::string::npos);
    EXPECT_EQ(PdfFilesAtHome().size(), 3u);
}

// A file that is there is replaced only when the user says so: "Zastąpić?" comes before
// anything is written; "Anuluj", Escape and the close box keep the file and the job dialog,
// for another name; "Zastąp" prints over it.
TEST_F(PrintTest, AFileThatIsThereIsReplacedOnlyWhenTheUserSaysSo) {
    StartProgram();
    FakturaWnd* window = FilledInvoice();
    ASSERT_NE(window, nullptr);
    const std::string file = home + "/" + FileNameOf(Number(window), "oryginal");
    WriteFile(file, "earlier print");
    Post(window, MSG_PRINT_ORIGINAL);
    AnswerPageSetUp("OK");
    BWindow* job = harness::FindWindow(kJob);
    ASSERT_NE(job, nullptr);
    ASSERT_EQ(harness::Text(FileField(job)), file);

    const std::function<bool(BAlert*)> backOuts[] = {
        [](BAlert* alert) { return harness::PressButton(alert, "Anuluj"); },
        [](BAlert* alert) { return harness::PressKey(alert, harness::key::Escape); },
        [](BAlert* alert) { return harness::CloseBox(alert); },
    };
    for (const auto& backOut : backOuts) {
        ASSERT_TRUE(harness::PressButton(job, "Drukuj"));
        harness::WaitIdle();
        BAlert* question = harness::FindAlert("Zastąpić?");
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(harness::AlertText(question), "Plik „" + file + "” już istnieje.\nZastąpić?");
        ASSERT_TRUE(backOut(question));
        ASSERT_TRUE(harness::WaitIdle());
        EXPECT_EQ(harness::FindAlert("Zastąpić?"), nullptr);
        EXPECT_EQ(harness::FindWindow(kJob), job) << "the job dialog stays";
        EXPECT_EQ(ReadFile(file), "earlier print");
    }
    // Another name in the same dialog is printed without a question.
    const std::string other = home + "/inna.pdf";
    Retype(FileField(job), other, false);
    AnswerJob("Drukuj");
    EXPECT_TRUE(NoDialogOrAlert());
    EXPECT_NE(pdf::Text(other).find("(oryginał)"), std::string::npos);

    // Asked again onto the file that is there, "Zastąp" replaces it.
    Post(window, MSG_PRINT_ORIGINAL);
    job = harness::FindWindow(kJob);
    ASSERT_NE(job, nullptr);
    Retype(FileField(job), file, false);
    ASSERT_TRUE(harness::PressButton(job, "Drukuj"));
    harness::WaitIdle();
    BAlert* question = harness::FindAlert("Zastąpić?");
    ASSERT_NE(question, nullptr);
    ASSERT_TRUE(harness::PressButton(question, "Zastąp"));
    ASSERT_TRUE(harness::WaitIdle());
    BPrintJob::WaitForBackgroundCommits();
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_TRUE(NoDialogOrAlert());
    EXPECT_NE(pdf::Text(file).find("(oryginał)"), std::string::npos);
}

// The first file offered is in the user's documents folder, as `xdg-user-dir DOCUMENTS`
// names it; without one (or one that is not there) in the home directory.
TEST_F(PrintTest, TheFirstFileOfferedIsInTheDocumentsFolder) {
    struct Case {
        const char* what;
        const char* entry;  // the line of user-dirs.dirs; nullptr: no file
        bool made;          // the folder exists
        const char* folder; // relative to home; "" the home directory
    } cases[] = {
        {"no user-dirs.dirs", nullptr, false, ""},
        {"documents under home", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumenty\"", true, "/Dokumenty"},
        {"documents not there", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumenty\"", false, ""},
        {"documents as home", "XDG_DOCUMENTS_DIR=\"$HOME/\"", false, ""},
        {"a name with a blank", "XDG_DOCUMENTS_DIR=\"$HOME/Moje dokumenty\"", true,
         "/Moje dokumenty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(home);
        std::filesystem::create_directories(home + "/.config");
        ::unsetenv("XDG_CONFIG_HOME");
        if (c.entry)
            WriteFile(home + "/.config/user-dirs.dirs", std::string(c.entry) + "\n");
        const std::string folder = home + c.folder;
        if (c.made)
            std::filesystem::create_directories(folder);
        EXPECT_EQ(platform::print::DocumentsDirectory(), folder);
        // The desktop's own tool agrees, where the folder is there.
        if (c.made) {
            std::string tool = pdf::Run("xdg-user-dir DOCUMENTS");
            while (!tool.empty() && tool.back() == '\n')
                tool.pop_back();
            EXPECT_EQ(tool, folder);
        }
    }

    // Through the program: the first print of the run offers the documents folder.
    std::filesystem::create_directories(home + "/Dokumenty");
    WriteFile(home + "/.config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumenty\"\n");
    StartProgram();
    FakturaWnd* window = FilledInvoice();
    ASSERT_NE(window, nullptr);
    Post(window, MSG_PRINT_ORIGINAL);
    AnswerPageSetUp("OK");
    BWindow* job = harness::FindWindow(kJob);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(harness::Text(FileField(job)),
              home + "/Dokumenty/" + FileNameOf(Number(window), "oryginal"));
    AnswerJob("Anuluj");
}

// Every way of backing out ends the print silently after the save; a page set-up not
// confirmed is asked again at the next print, one confirmed is not.
TEST_F(PrintTest, CancelledDialogsEndSilentlyAfterTheSave) {
    StartProgram();
    FakturaWnd* window = FilledInvoice();
    ASSERT_NE(window, nullptr);
    const std::string archived = ArchiveFileOf(Number(window));
    struct Step {
        const char* what;
        bool pageSetUpAsked;
        const char* pageAnswer; // "" for the close box
        const char* jobAnswer;  // null: the job dialog is not reached
        bool settingsAfter;
    };
    const Step steps[] = {
        {"page set-up cancelled", true, "Anuluj", nullptr, false},
        {"page set-up closed", true, "", nullptr, false},
        {"job cancelled", true, "OK", "Anuluj", true},
        {"job closed", false, nullptr, "", true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        std::filesystem::remove(archived);
        Post(window, MSG_PRINT_DUPLICATE);
        EXPECT_TRUE(std::filesystem::exists(archived));
        EXPECT_EQ(harness::FindWindow(kPageSetUp) != nullptr, step.pageSetUpAsked);
        if (step.pageSetUpAsked)
            AnswerPageSetUp(step.pageAnswer);
        EXPECT_EQ(harness::FindWindow(kJob) != nullptr, step.jobAnswer != nullptr);
        if (step.jobAnswer)
            AnswerJob(step.jobAnswer);
        EXPECT_TRUE(NoDialogOrAlert());
        EXPECT_FALSE(harness::IsBlocked(window));
        EXPECT_TRUE(PdfFilesAtHome().empty());
        EXPECT_EQ(HasSettings(), step.settingsAfter);
    }
}

// An invoice the archive did not take is not printed: the user has been told, and no print
// dialog follows.
TEST_F(PrintTest, AnInvoiceThatWasNotSavedIsNotPrinted) {
    StartProgram();
    FakturaWnd* window = FilledInvoice();
    ASSERT_NE(window, nullptr);
    // Another invoice already holds this number in the archive.
    const std::string archived = ArchiveFileOf(Number(window));
    WriteFile(archived, "another invoice");
    Post(window, MSG_PRINT_ORIGINAL);
    BAlert* alert = harness::FindAlert("Błąd");
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(harness::FindWindow(kPageSetUp), nullptr);
    ASSERT_TRUE(harness::PressButton(alert, "OK"));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_TRUE(NoDialogOrAlert());
    EXPECT_EQ(ReadFile(archived), "another invoice");
    EXPECT_TRUE(PdfFilesAtHome().empty());
    EXPECT_FALSE(HasSettings());
}

TEST_F(PrintTest, AFileThatCannotBeWrittenIsToldAndNothingIsReportedPrinted) {
    StartProgram();
    FakturaWnd* window = FilledInvoice();
    ASSERT_NE(window, nullptr);
    struct Case {
        const char* what;
        std::string file;
        const char* reason;
    };
    std::filesystem::create_directories(home + "/katalog.pdf");
    const Case cases[] = {
        {"folder missing", home + "/brak/faktura.pdf", "nie ma takiego katalogu"},
        {"a folder by that name", home + "/katalog.pdf", "to jest katalog"},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Post(window, MSG_PRINT_ORIGINAL);
        if (first)
            AnswerPageSetUp("OK");
        first = false;
        BWindow* job = harness::FindWindow(kJob);
        ASSERT_NE(job, nullptr);
        Retype(FileField(job), c.file, false);
        AnswerJob("Drukuj");
        BAlert* alert = harness::FindAlert(kJob);
        ASSERT_NE(alert, nullptr);
        const std::string text = harness::AlertText(alert);
        EXPECT_NE(text.find("Nie można zapisać pliku „" + c.file + "”"), std::string::npos) << text;
        EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        ASSERT_TRUE(harness::PressButton(alert, "OK"));
        ASSERT_TRUE(harness::WaitIdle());
        EXPECT_TRUE(NoDialogOrAlert());
        EXPECT_FALSE(std::filesystem::is_regular_file(c.file));
        EXPECT_TRUE(PdfFilesAtHome().empty());
    }
}

// The page set-up of the first print belongs to the run: another invoice window prints on
// the same paper without asking again.
TEST_F(PrintTest, ASecondInvoiceWindowReusesTheSettings) {
    StartProgram();
    FakturaWnd* first = FilledInvoice("Pierwsza");
    ASSERT_NE(first, nullptr);
    Post(first, MSG_PRINT_ORIGINAL);
    AnswerPageSetUp("OK", 1); // Letter
    AnswerJob("Drukuj");
    const std::string firstFile = home + "/" + FileNameOf(Number(first), "oryginal");
    ASSERT_TRUE(std::filesystem::exists(firstFile));
    EXPECT_NE(pdf::Run("pdfinfo '" + firstFile + "'").find("612 x 792"), std::string::npos);

    FakturaWnd* second = FilledInvoice("Druga");
    ASSERT_NE(second, nullptr);
    ASSERT_NE(Number(second), Number(first));
    Post(second, MSG_PRINT_DUPLICATE);
    EXPECT_EQ(harness::FindWindow(kPageSetUp), nullptr);
    BWindow* job = harness::FindWindow(kJob);
    ASSERT_NE(job, nullptr);
    const std::string secondFile = home + "/" + FileNameOf(Number(second), "duplikat");
    EXPECT_EQ(harness::Text(FileField(job)), secondFile);
    AnswerJob("Drukuj");
    ASSERT_TRUE(std::filesystem::exists(secondFile));
    EXPECT_NE(pdf::Run("pdfinfo '" + secondFile + "'").find("612 x 792"), std::string::npos);
    EXPECT_NE(pdf::Text(secondFile).find("(duplikat)"), std::string::npos);
    EXPECT_NE(pdf::Text(secondFile).find("Druga"), std::string::npos);
}

// Two windows printing at the same time each ask and print on their own; the shared
// settings come out whole, and a later print uses them.
TEST_F(PrintTest, TwoWindowsPrintingAtOnceKeepTheSharedSettingsWhole) {
    StartProgram();
    FakturaWnd* a = FilledInvoice("Pierwsza");
    FakturaWnd* b = FilledInvoice("Druga");
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(BMessenger(a).PostMessage(MSG_PRINT_ORIGINAL));
    ASSERT_TRUE(BMessenger(b).PostMessage(MSG_PRINT_COPY));
    ASSERT_TRUE(harness::WaitIdle());
    // Each print blocks its own window only: both dialogs take input, and either may be
    // answered first.
    for (const char* title : {kPageSetUp, kJob}) {
        SCOPED_TRACE(title);
        BWindow* dialogs[] = {harness::FindWindow(title, 0), harness::FindWindow(title, 1)};
        ASSERT_TRUE(dialogs[0] && dialogs[1]);
        EXPECT_FALSE(harness::IsBlocked(dialogs[0]));
        EXPECT_FALSE(harness::IsBlocked(dialogs[1]));
        EXPECT_TRUE(harness::IsBlocked(a));
        EXPECT_TRUE(harness::IsBlocked(b));
        for (int i = 1; i >= 0; --i) {
            if (title == kPageSetUp)
                AnswerPageSetUp("OK", 1, i);
            else
                AnswerJob("Drukuj", i);
        }
    }
    EXPECT_TRUE(NoDialogOrAlert());
    EXPECT_EQ(PdfFilesAtHome().size(), 2u);
    const BMessage settings = Settings();
    using namespace platform::print;
    EXPECT_STREQ(StringOf(&settings, kPaper, ""), "Letter");
    EXPECT_STREQ(StringOf(&settings, kPrinter, "?"), "");
    EXPECT_EQ(settings.CountValues(kFile), 1);
    EXPECT_EQ(settings.CountValues(kPaper), 1);

    Post(a, MSG_PRINT_DUPLICATE);
    EXPECT_EQ(harness::FindWindow(kPageSetUp), nullptr);
    AnswerJob("Drukuj");
    EXPECT_NE(pdf::Text(home + "/" + FileNameOf(Number(a), "duplikat")).find("(duplikat)"),
              std::string::npos);
}

// A scheduler of the test's own with one queue, "Kalmeno-Test", that keeps what it is sent.
class CupsPrintTest : public PrintTest {
protected:
    void SetUp() override {
        PrintTest::SetUp();
        char name[] = "/tmp/kalmeno-cups-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        scheduler = name;
        const std::string command =
            "bash '" KALMENO_CUPS_SCHEDULER "' start '" + scheduler + "' >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << "the test scheduler did not start";
        started = true;
        ::setenv("CUPS_SERVER", (scheduler + "/cups.sock").c_str(), 1);
    }

    void TearDown() override {
        program.reset();
        if (started)
            std::system(("bash '" KALMENO_CUPS_SCHEDULER "' stop '" + scheduler + "'").c_str());
        std::error_code ignored;
        std::filesystem::remove_all(scheduler, ignored);
        // The scheduler wrote into its own directory only: the working directory holds the
        // program's data folder and the test's home, and nothing else (a printcap or log
        // given by a relative name would land here).
        std::set<std::string> entries;
        for (const auto& entry : std::filesystem::directory_iterator(directory.path))
            entries.insert(entry.path().filename().string());
        EXPECT_EQ(entries, (std::set<std::string>{".kalmeno", "dom"}));
    }

    pid_t SchedulerProcess() const {
        std::ifstream in(scheduler + "/cupsd.pid");
        pid_t pid = 0;
        in >> pid;
        return pid;
    }

    // Waits for the queue's backend to put the next document in place (it renames it into
    // place last) and returns its path; "" when none comes within a minute.
    std::string NextJobDocument() {
        const std::string out = scheduler + "/out";
        auto present = [&]() -> std::string {
            for (const auto& entry : std::filesystem::directory_iterator(out))
                if (entry.path().extension() == ".pdf" && !seen.count(entry.path().string()))
                    return entry.path().string();
            return "";
        };
        const int watch = ::inotify_init1(IN_CLOEXEC);
        if (watch < 0)
            return "";
        ::inotify_add_watch(watch, out.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
        std::string found = present();
        while (found.empty()) {
            pollfd ready{watch, POLLIN, 0};
            if (::poll(&ready, 1, 60000) <= 0)
                break;
            char events[4096];
            if (::read(watch, events, sizeof events) <= 0)
                break;
            found = present();
        }
        ::close(watch);
        if (!found.empty())
            seen.insert(found);
        return found;
    }

    std::string scheduler;
    bool started = false;
    std::set<std::string> seen;
};

TEST_F(CupsPrintTest, TheJobReachesTheQueueWithItsCopies) {
    StartProgram();
    FakturaWnd* window = FilledInvoice();
    ASSERT_NE(window, nullptr);
    Post(window, MSG_PRINT_ORIGINAL);
    AnswerPageSetUp("OK");
    BWindow* job = harness::FindWindow(kJob);
    ASSERT_NE(job, nullptr);
    BListView* destinations = harness::Find<BListView>(job, "Destinations");
    EXPECT_EQ(harness::ListTexts(destinations),
              (std::vector<std::string>{"Kalmeno-Test – Drukarka testowa (domyślna)", "Plik PDF"}));
    EXPECT_EQ(harness::Selection(destinations), 0);
    EXPECT_EQ(harness::Find<PrintLabelView>(job, "NoPrinter")->Text(), "");
    EXPECT_FALSE(harness::Enabled(FileField(job)));
    Retype(harness::Find<BTextControl>(job, "Copies"), "2", false);
    AnswerJob("Drukuj");
    EXPECT_TRUE(NoDialogOrAlert());

    const std::string document = NextJobDocument();
    ASSERT_FALSE(document.empty()) << "no job reached the queue";
    const std::string text = pdf::Text(document);
    EXPECT_NE(text.find("FAKTURA VAT nr " + Number(window) + " (oryginał)"), std::string::npos);
    EXPECT_EQ(Names(document), (std::vector<std::string>{"Papier A4", "Usługa ksero"}));
    const std::string details = ReadFile(document.substr(0, document.size() - 4) + ".txt");
    EXPECT_EQ(details, "Faktura\n2\n");
    EXPECT_TRUE(PdfFilesAtHome().empty());
    EXPECT_EQ(Setting(platform::print::kPrinter), "Kalmeno-Test");

    // The next print offers the same printer again, and the queue gets one more job.
    Post(window, MSG_PRINT_COPY);
    job = harness::FindWindow(kJob);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(harness::Selection(harness::Find<BListView>(job, "Destinations")), 0);
    EXPECT_EQ(harness::Text(harness::Find<BTextControl>(job, "Copies")), "2");
    AnswerJob("Drukuj");
    const std::string second = NextJobDocument();
    ASSERT_FALSE(second.empty());
    EXPECT_NE(pdf::Text(second).find("(kopia)"), std::string::npos);
}

TEST_F(CupsPrintTest, AQueueThatRefusesTheJobIsToldInAnAlert) {
    ASSERT_EQ(
        std::system(("CUPS_SERVER='" + scheduler + "/cups.sock' cupsreject Kalmeno-Test").c_str()),
        0);
    StartProgram();
    FakturaWnd* window = FilledInvoice();
    ASSERT_NE(window, nullptr);
    Post(window, MSG_PRINT_ORIGINAL);
    AnswerPageSetUp("OK");
    AnswerJob("Drukuj");
    BAlert* alert = harness::FindAlert(kJob);
    ASSERT_NE(alert, nullptr);
    EXPECT_NE(
        harness::AlertText(alert).find("Nie udało się wysłać wydruku do drukarki „Kalmeno-Test”"),
        std::string::npos)
        << harness::AlertText(alert);
    ASSERT_TRUE(harness::PressButton(alert, "OK"));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_TRUE(NoDialogOrAlert());
    EXPECT_TRUE(std::filesystem::is_empty(scheduler + "/out"));
}

// Backing out of either dialog with printers at hand sends the scheduler nothing: no job is
// created, not even one cancelled later. The print that is confirmed afterwards is the
// scheduler's only job.
TEST_F(CupsPrintTest, ACancelledPrintSendsTheSchedulerNothing) {
    StartProgram();
    FakturaWnd* window = FilledInvoice();
    ASSERT_NE(window, nullptr);
    const std::string jobs = "CUPS_SERVER='" + scheduler + "/cups.sock' lpstat -W all -o 2>&1";
    ASSERT_EQ(pdf::Run(jobs), "");
    struct Step {
        const char* what;
        const char* pageAnswer; // null: not asked; "" for the close box
        const char* jobAnswer;  // null: not reached; "" for the close box
    };
    const Step steps[] = {
        {"page set-up cancelled", "Anuluj", nullptr},
        {"page set-up closed", "", nullptr},
        {"job cancelled", "OK", "Anuluj"},
        {"job closed", nullptr, ""},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        Post(window, MSG_PRINT_ORIGINAL);
        if (step.pageAnswer != nullptr)
            AnswerPageSetUp(step.pageAnswer);
        if (step.jobAnswer != nullptr)
            AnswerJob(step.jobAnswer);
        BPrintJob::WaitForBackgroundCommits();
        EXPECT_TRUE(NoDialogOrAlert());
        EXPECT_EQ(pdf::Run(jobs), "");
        EXPECT_TRUE(std::filesystem::is_empty(scheduler + "/out"));
    }

    Post(window, MSG_PRINT_COPY);
    AnswerJob("Drukuj");
    const std::string document = NextJobDocument();
    ASSERT_FALSE(document.empty()) << "no job reached the queue";
    EXPECT_NE(pdf::Text(document).find("(kopia)"), std::string::npos);
    const std::string listed = pdf::Run(jobs);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 1) << listed;
    EXPECT_NE(listed.find("Kalmeno-Test-"), std::string::npos) << listed;
}

// The print itself adds no wait to the window: with a scheduler that does not answer, the
// window takes input again as soon as the job dialog has closed, and the job, drawn from the
// invoice as it was printed, reaches the queue once the scheduler answers.
TEST_F(CupsPrintTest, TheWindowGoesOnWhileTheSchedulerDoesNotAnswer) {
    StartProgram();
    FakturaWnd* window = FilledInvoice();
    ASSERT_NE(window, nullptr);
    Post(window, MSG_PRINT_ORIGINAL);
    AnswerPageSetUp("OK");
    BWindow* job = harness::FindWindow(kJob);
    ASSERT_NE(job, nullptr);

    const pid_t cupsd = SchedulerProcess();
    ASSERT_GT(cupsd, 0);
    ASSERT_EQ(::kill(cupsd, SIGSTOP), 0);
    // Whatever fails below, the scheduler goes on again, or stopping it would wait for ever.
    struct Resume {
        pid_t pid;
        ~Resume() { ::kill(pid, SIGCONT); }
    } resume{cupsd};

    ASSERT_TRUE(harness::PressButton(job, "Drukuj"));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_TRUE(NoDialogOrAlert());
    EXPECT_FALSE(harness::IsBlocked(window));
    EXPECT_EQ(BPrintJob::PendingBackgroundCommits(), 1);
    // The window works on meanwhile: a third line.
    ASSERT_TRUE(harness::Click(window->form->addStuffButton));
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_EQ(window->form->invoice.lineCount, 3);
    EXPECT_EQ(BPrintJob::PendingBackgroundCommits(), 1);

    ASSERT_EQ(::kill(cupsd, SIGCONT), 0);
    BPrintJob::WaitForBackgroundCommits();
    ASSERT_TRUE(harness::WaitIdle());
    EXPECT_TRUE(NoDialogOrAlert());
    const std::string document = NextJobDocument();
    ASSERT_FALSE(document.empty()) << "no job reached the queue";
    EXPECT_EQ(Names(document), (std::vector<std::string>{"Papier A4", "Usługa ksero"}));
}

} // namespace

namespace {

// A PDF file chosen in the data folder (the invoice's own archive file among them, by any
// path) is refused with word why and without the replace question; the file stays as it was.
TEST_F(PrintTest, APrintNeverReplacesAFileOfTheProgram) {
    StartProgram();
    FakturaWnd* window = FilledInvoice();
    ASSERT_NE(window, nullptr);
    // Printing saves first, so the invoice's own file is there when the dialog asks.
    const std::string own = std::filesystem::absolute(ArchiveFileOf(Number(window))).string();
    bool first = true;
    for (const std::string& target :
         {own, std::string(".kalmeno/config.dat"), std::string(".kalmeno/nowy.pdf")}) {
        SCOPED_TRACE(target);
        Post(window, MSG_PRINT_ORIGINAL);
        if (first)
            AnswerPageSetUp("OK");
        first = false;
        BWindow* job = harness::FindWindow(kJob);
        ASSERT_NE(job, nullptr);
        const bool existed = std::filesystem::exists(target);
        const std::string before = existed ? ReadFile(target) : "";
        Retype(FileField(job), target, false);
        AnswerJob("Drukuj");
        EXPECT_EQ(harness::FindAlert("Zastąpić?"), nullptr) << "asked before refusing";
        BAlert* alert = harness::FindAlert("Błąd");
        ASSERT_NE(alert, nullptr);
        EXPECT_NE(harness::AlertText(alert).find("katalogu danych programu"), std::string::npos)
            << harness::AlertText(alert);
        ASSERT_TRUE(harness::PressButton(alert, "OK"));
        ASSERT_TRUE(harness::WaitIdle());
        EXPECT_EQ(std::filesystem::exists(target), existed);
        if (existed) {
            EXPECT_EQ(ReadFile(target), before);
        }
    }
    EXPECT_TRUE(PdfFilesAtHome().empty());
}

} // namespace
