// "Eksport do KSeF (XML)…" of the invoice window, in the real program through the harness.

#include "tests/editor/EditorRun.h"

#include "Fa3Schema.h"
#include "KsefInvoices.h"
#include "editor/KsefExportDlg.h"
#include "platform/BAlert.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The XML files in a directory, with what else is there for a failure message.
std::vector<std::string> XmlFilesIn(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
        if (entry.path().extension() == ".xml" ||
            entry.path().filename().string().find(".xml.tmp") != std::string::npos)
            names.push_back(entry.path().string());
    return names;
}

class KsefExportTest : public EditorTest {
protected:
    void SetUp() override {
        const char* home = std::getenv("HOME");
        if (home)
            previousHome = home;
        home_ = std::filesystem::current_path() / "dom";
        std::filesystem::create_directories(home_);
        setenv("HOME", home_.c_str(), 1);
    }
    void TearDown() override {
        program.reset();
        if (previousHome)
            setenv("HOME", previousHome->c_str(), 1);
        else
            unsetenv("HOME");
    }

    static InvoiceTexts Exportable() {
        return {"00007/2026",
                "Kraków",
                "05.01.2026",
                "04.01.2026",
                "Przelew, termin: 19.01.2026",
                {"Firma Kowalski", "ul. Długa 5", "30-001", "Kraków", "526-025-02-74", "PKO BP",
                 "12 3456 7890 1234 5678 9012 3456"},
                {"Hurtownia <Nowak> & Syn", "ul. Krótka 1", "00-950", "Warszawa", "", "", ""},
                {{"Papier A4", "12,50", "ryza", "23", "3,00", "0,00"},
                 {"Usługa ksero", "0,30", "szt.", "zw", "100,00", "5,00"}}};
    }

    // The program started with the invoice in the archive, and its window opened on it; the
    // archive file is then removed, so that a file there shows the export saved first.
    FakturaWnd* OpenInvoice(const InvoiceTexts& texts) {
        Start();
        const std::string archived = ArchiveFileOf(texts.number);
        WriteFile(archived, InvoiceFile(texts));
        FakturaWnd* window = OpenArchived(archived);
        std::filesystem::remove(archived);
        return window;
    }

    KsefExportDlg* Dialog() {
        for (BWindow* window : harness::Windows())
            if (auto* dialog = dynamic_cast<KsefExportDlg*>(window))
                return dialog;
        return nullptr;
    }

    KsefExportDlg* Export(FakturaWnd* window) {
        EXPECT_TRUE(harness::PickMenuItem(window, {"Plik", "Eksport do KSeF (XML)…"}));
        harness::WaitIdle();
        return Dialog();
    }

    // Answers the export's alert; its text, or "" when there was none.
    std::string AnswerAlert() {
        harness::WaitIdle();
        BAlert* alert = harness::FindAlert("Eksport do KSeF");
        if (alert == nullptr)
            return "";
        const std::string text = harness::AlertText(alert);
        EXPECT_TRUE(harness::PressButton(alert, "OK"));
        harness::WaitIdle();
        return text;
    }

    std::filesystem::path home_;
    std::optional<std::string> previousHome;
};

TEST_F(KsefExportTest, ExportSavesAsksAndWritesAValidDocumentUnderTheNumber) {
    FakturaWnd* window = OpenInvoice(Exportable());
    ASSERT_NE(window, nullptr);
    KsefExportDlg* dialog = Export(window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(std::filesystem::exists(ArchiveFileOf("00007/2026"))) << "saved before asking";
    EXPECT_TRUE(harness::IsBlocked(window));
    const std::string proposed = (home_ / "00007_2026.xml").string();
    EXPECT_EQ(harness::Text(dialog->plik), proposed);

    ASSERT_TRUE(harness::PressButton(dialog, "Zapisz"));
    harness::WaitIdle();
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_EQ(AnswerAlert(), "");
    const std::string xml = ReadFile(proposed);
    std::string errors;
    EXPECT_TRUE(Fa3Schema::Instance().Validate(xml, errors)) << errors;
    const Fa3Reader r(xml);
    EXPECT_EQ(r.One("//fa:Fa/fa:P_2"), "00007/2026");
    EXPECT_EQ(r.One("//fa:Podmiot2/fa:DaneIdentyfikacyjne/fa:Nazwa"), "Hurtownia <Nowak> & Syn");
    EXPECT_EQ(r.One("//fa:Podmiot2/fa:DaneIdentyfikacyjne/fa:BrakID"), "1");
    EXPECT_EQ(r.One("//fa:Platnosc/fa:TerminPlatnosci/fa:Termin"), "2026-01-19");
    // The window's own figures: the amount due and the exempt group's sum.
    FakturaView* form = window->form;
    EXPECT_EQ(HundredthsOfText(r.One("//fa:Fa/fa:P_15")),
              HundredthsOfText(form->invoice.totals.gross.ToString(false).data));
    EXPECT_EQ(HundredthsOfText(r.One("//fa:Fa/fa:P_13_7")),
              HundredthsOfText(form->invoice.vatSums[1]->net.ToString(false).data));
    EXPECT_FALSE(harness::IsBlocked(window));
}

// An earlier file is replaced only when the user answers "Zastąpić?" with "Zastąp";
// "Anuluj" keeps it and the dialog, for another name.
TEST_F(KsefExportTest, TheUserChoosesTheFileAndAnEarlierOneIsReplacedWhenTheUserSaysSo) {
    FakturaWnd* window = OpenInvoice(Exportable());
    ASSERT_NE(window, nullptr);
    const std::string chosen = (std::filesystem::current_path() / "wybrany.xml").string();
    WriteFile(chosen, "earlier export");
    KsefExportDlg* dialog = Export(window);
    ASSERT_NE(dialog, nullptr);
    Retype(dialog->plik, "  " + chosen + "  ", false);
    for (const char* answer : {"Anuluj", "Zastąp"}) {
        SCOPED_TRACE(answer);
        ASSERT_TRUE(harness::PressButton(dialog, "Zapisz"));
        harness::WaitIdle();
        BAlert* question = harness::FindAlert("Zastąpić?");
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(harness::AlertText(question), "Plik „" + chosen + "” już istnieje.\nZastąpić?");
        EXPECT_EQ(ReadFile(chosen), "earlier export") << "nothing written before the answer";
        ASSERT_TRUE(harness::PressButton(question, answer));
        harness::WaitIdle();
        EXPECT_EQ(Dialog() != nullptr, std::string(answer) == "Anuluj");
    }
    std::string errors;
    EXPECT_TRUE(Fa3Schema::Instance().Validate(ReadFile(chosen), errors)) << errors;
    EXPECT_TRUE(XmlFilesIn(home_).empty());
}

TEST_F(KsefExportTest, AnulujAndAnEmptyNameWriteNothing) {
    FakturaWnd* window = OpenInvoice(Exportable());
    ASSERT_NE(window, nullptr);
    KsefExportDlg* dialog = Export(window);
    ASSERT_NE(dialog, nullptr);
    // No name: "Zapisz" has nothing to write to, and the dialog stays.
    Retype(dialog->plik, "", false);
    ASSERT_TRUE(harness::PressButton(dialog, "Zapisz"));
    harness::WaitIdle();
    ASSERT_EQ(Dialog(), dialog);
    ASSERT_TRUE(harness::PressButton(dialog, "Anuluj"));
    harness::WaitIdle();
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_EQ(AnswerAlert(), "");
    EXPECT_TRUE(XmlFilesIn(home_).empty());
    EXPECT_FALSE(harness::IsBlocked(window));
}

TEST_F(KsefExportTest, AnInvoiceWithProblemsIsRefusedWithAllOfThemAndNoDialog) {
    InvoiceTexts texts = Exportable();
    texts.seller.idNumber = "123-456-78-90";
    texts.lines[1].vat = "x";
    FakturaWnd* window = OpenInvoice(texts);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(harness::PickMenuItem(window, {"Plik", "Eksport do KSeF (XML)…"}));
    harness::WaitIdle();
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_EQ(AnswerAlert(), "Faktury nie wyeksportowano do KSeF:\n"
                             "NIP sprzedawcy 123-456-78-90: błędna cyfra kontrolna\n"
                             "Pozycja 2: stawka VAT 'x' nie ma odpowiednika w KSeF");
    EXPECT_TRUE(XmlFilesIn(home_).empty());
    // The invoice itself was saved, as printing would have.
    EXPECT_TRUE(std::filesystem::exists(ArchiveFileOf("00007/2026")));
}

// An alert cannot scroll: the problems of a long invoice are shown as the first ones and
// their count, so that the alert and its button stay on the screen.
TEST_F(KsefExportTest, ManyProblemsAreShownAsTheFirstOnesAndTheirCount) {
    struct Case {
        int badLines;
        int shown;
    } cases[] = {{20, 20}, {21, 20}, {300, 20}};
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.badLines);
        InvoiceTexts texts = Exportable();
        texts.number = std::to_string(c.badLines) + "/2026";
        texts.lines.clear();
        for (int i = 0; i < c.badLines; ++i)
            texts.lines.push_back({"Towar", "1,00", "szt.", "VAT " + std::to_string(i), "1", "0"});
        const std::string archived = ArchiveFileOf(texts.number);
        WriteFile(archived, InvoiceFile(texts));
        FakturaWnd* window = OpenArchived(archived);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(harness::PickMenuItem(window, {"Plik", "Eksport do KSeF (XML)…"}));
        harness::WaitIdle();
        BAlert* alert = harness::FindAlert("Eksport do KSeF");
        ASSERT_NE(alert, nullptr);
        const BRect frame = alert->Frame();
        EXPECT_GE(frame.top, 0);
        EXPECT_LT(frame.bottom, 1024); // the test's screen is 1280 x 1024
        std::string expected = "Faktury nie wyeksportowano do KSeF:";
        for (int i = 0; i < c.shown; ++i)
            // The form keeps a rate as its group writes it: "VAT 3" is "vat 3".
            expected += "\nPozycja " + std::to_string(i + 1) + ": stawka VAT 'vat " +
                        std::to_string(i) + "' nie ma odpowiednika w KSeF";
        if (c.badLines > c.shown)
            expected += "\n(pokazano " + std::to_string(c.shown) + " z " +
                        std::to_string(c.badLines) +
                        " problemów; wszystkie wypisuje polecenie kalmeno --ksef)";
        EXPECT_EQ(AnswerAlert(), expected);
        EXPECT_TRUE(XmlFilesIn(home_).empty());
    }
}

TEST_F(KsefExportTest, AnInvoiceThatCouldNotBeSavedIsNotExported) {
    // Another invoice holds the number in the archive: saving refuses, and so does the export.
    FakturaWnd* window = OpenInvoice(Exportable());
    ASSERT_NE(window, nullptr);
    InvoiceTexts other = Exportable();
    other.number = "00008/2026";
    WriteFile(ArchiveFileOf(other.number), InvoiceFile(other));
    Post(window, MSG_UNLOCK);
    Retype(window->form->fakturaNr, other.number);
    EXPECT_TRUE(harness::PickMenuItem(window, {"Plik", "Eksport do KSeF (XML)…"}));
    harness::WaitIdle();
    BAlert* refused = harness::FindAlert("Błąd");
    ASSERT_NE(refused, nullptr);
    EXPECT_NE(harness::AlertText(refused).find("jest już w archiwum"), std::string::npos);
    EXPECT_EQ(Dialog(), nullptr);
    ASSERT_TRUE(harness::PressButton(refused, "OK"));
    harness::WaitIdle();
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_EQ(AnswerAlert(), "");
    EXPECT_TRUE(XmlFilesIn(home_).empty());
    EXPECT_EQ(ReadFile(ArchiveFileOf(other.number)), InvoiceFile(other));
}

TEST_F(KsefExportTest, AFileThatCannotBeWrittenIsToldAndLeavesNothing) {
    FakturaWnd* window = OpenInvoice(Exportable());
    ASSERT_NE(window, nullptr);
    KsefExportDlg* dialog = Export(window);
    ASSERT_NE(dialog, nullptr);
    const std::string target = (home_ / "brak" / "faktura.xml").string();
    Retype(dialog->plik, target, false);
    ASSERT_TRUE(harness::PressButton(dialog, "Zapisz"));
    EXPECT_EQ(AnswerAlert(), "Faktury nie wyeksportowano do KSeF:\nNie można zapisać pliku " +
                                 target + ": nie ma takiego katalogu");
    EXPECT_TRUE(XmlFilesIn(home_).empty());
}

} // namespace

namespace {

// What a path holds, without reading a FIFO (which would wait for a writer).
std::string ReadFileOrNothing(const std::string& path) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0)
        return "(nothing)";
    if (!S_ISREG(info.st_mode))
        return "(mode " + std::to_string(info.st_mode) + ")";
    return ReadFile(path);
}

// The window's export never lands on a file of the program (the archived invoices, the
// stores, the configuration: all in the data folder, by whatever path), nor replaces a file
// that is not a regular one (a FIFO here): the user is told, and the file stays as it was.
TEST_F(KsefExportTest, TheExportNeverReplacesAFileOfTheProgramOrASpecialFile) {
    FakturaWnd* window = OpenInvoice(Exportable());
    ASSERT_NE(window, nullptr);
    const std::string other = ArchiveFileOf("00001/2026");
    WriteFile(other, "another archived invoice");
    const std::string fifo = (home_ / "potok.fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    ASSERT_EQ(::symlink(".kalmeno", "dane"), 0);
    const struct {
        std::string path;
        const char* told;
    } cases[] = {
        {other, "katalogu danych programu"},
        {(std::filesystem::current_path() / other).string(), "katalogu danych programu"},
        {"dane/config.dat", "katalogu danych programu"},
        {ArchiveFileOf("00007/2026"), "katalogu danych programu"}, // the invoice's own file
        {fifo, "potok (FIFO)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        KsefExportDlg* dialog = Export(window);
        ASSERT_NE(dialog, nullptr);
        const std::string before = ReadFileOrNothing(c.path); // the export has saved first
        Retype(dialog->plik, c.path, false);
        ASSERT_TRUE(harness::PressButton(dialog, "Zapisz"));
        harness::WaitIdle();
        const std::string told = AnswerAlert();
        EXPECT_NE(told.find(c.told), std::string::npos) << told;
        EXPECT_EQ(ReadFileOrNothing(c.path), before);
    }
    struct stat info;
    ASSERT_EQ(::lstat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_TRUE(XmlFilesIn(std::filesystem::current_path()).empty());
}

} // namespace
