/*
 * Shows the sales register of a chosen period in a window and sends it to a CSV file or a printer.
 * The constructor lays out the controls and calls Pokaz, which reads the period field, collects
 * the register from the archive and fills the list and the line under it. MessageReceived leads
 * the buttons to Pokaz, EksportCsv and Drukuj; the last two work on the register kept in
 * `zestawienie`, so they give what is shown, not what was typed since. The configuration and the
 * page set-up belong to the application and are used under its dataLock.
 */
#include "windows/ZestawienieWnd.h"

#include "core/AtomicFile.h"
#include "core/CommandCodes.h"
#include "core/KalmenoApp.h"
#include "platform/BAlert.h"
#include "platform/BButton.h"
#include "platform/BCheckBox.h"
#include "platform/BListView.h"
#include "platform/BMessage.h"
#include "platform/BPrintJob.h"
#include "platform/BScrollView.h"
#include "platform/BStringItem.h"
#include "platform/BTextControl.h"
#include "platform/BView.h"
#include "platform/PrintSettings.h"
#include "platform/ReplaceQuestion.h"
#include "platform/RunModal.h"
#include "print/FakturaPrinting.h"
#include "print/ZestawieniePrintView.h"
#include "windows/ZapiszJakoDlg.h"
#include "zestawienie/ZestawienieCsv.h"
#include "zestawienie/ZestawienieWiersze.h"

#include <ctime>
#include <memory>
#include <mutex>

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// A relative path, so it is resolved against the process's working directory; the alert in Pokaz
// repeats it as text and has to change with it.
constexpr const char* kArchive = ".kalmeno/archiwum";

struct ScreenColumn {
    const char* caption;
    float left;
    float right;
    bool alignRight;
};

// The list's columns in its own points; the captions stand above them.
const ScreenColumn kColumns[] = {
    {"Numer", 0, 80, false},      {"Wystawiona", 80, 150, false}, {"Sprzedaż", 150, 220, false},
    {"Nabywca", 220, 380, false}, {"NIP", 380, 460, false},       {"Numer KSeF", 460, 560, false},
    {"Stawka", 560, 610, true},   {"Netto", 610, 700, true},      {"VAT", 700, 780, true},
    {"Brutto", 780, 870, true},
};

// A tab would start the next column: inside a text it is shown as a blank.
std::string Field(const std::string& text) {
    std::string field = text;
    for (char& c : field)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    return field;
}

// Joins the cells with tabs in the order of kColumns; a change of order there has to be made here
// too. An ordinary row yields all ten cells, a remark row just its text in the fourth column,
// after three tabs.
std::string RowText(const WierszZestawienia& w) {
    const std::string* fields[] = {&w.numer, &w.dataWystawienia, &w.dataSprzedazy, &w.nabywca,
                                   &w.nip,   &w.numerKsef,       &w.stawka,        &w.netto,
                                   &w.vat,   &w.brutto};
    std::string text;
    for (const std::string* field : fields) {
        // The separator depends on the position, not on the text so far: with an empty number the
        // row still begins with a tab and the issue date stays in the second column.
        if (!text.empty() || field != fields[0])
            text += '\t';
        text += Field(*field);
    }
    if (w.rodzaj == WierszZestawienia::Rodzaj::Uwaga)
        return "\t\t\t" + Field(w.uwagi);
    // The five identifying cells stay and the remark becomes the sixth, so it starts under "Numer
    // KSeF" at 460 and the rate and amount cells are left out.
    if (!w.uwagi.empty()) {
        // What a problem row says stands where its figures would.
        text = Field(w.numer) + '\t' + Field(w.dataWystawienia) + '\t' + Field(w.dataSprzedazy) +
               '\t' + Field(w.nabywca) + '\t' + Field(w.nip) + '\t' + Field(w.uwagi);
    }
    return text;
}

// The column captions over the list, and the line of what the totals hold under it.
class CaptionView : public BView {
public:
    CaptionView(BRect frame, const char* name)
        : BView(frame, name, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW) {}
    void Draw(BRect) override {
        SetFontSize(11);
        for (const ScreenColumn& column : kColumns) {
            const float width = StringWidth(column.caption);
            // Right-aligned captions end 4 points before the column's right edge, the others begin
            // 6 points after its left one: "Netto" ends at 696, "Nabywca" starts at 226.
            MovePenTo(column.alignRight ? column.right - 4 - width : column.left + 4 + 2, 14);
            DrawString(column.caption);
        }
    }
};

class SummaryView : public BView {
public:
    SummaryView(BRect frame, const char* name)
        : BView(frame, name, B_FOLLOW_LEFT_RIGHT | B_FOLLOW_BOTTOM, B_WILL_DRAW) {}
    void Draw(BRect) override {
        SetFontSize(11);
        MovePenTo(4, 14);
        DrawString(fText.c_str());
    }
    void SetText(std::string text) {
        fText = std::move(text);
        Invalidate();
    }

private:
    std::string fText;
};

} // namespace

ZestawienieWnd::ZestawienieWnd()
    : BWindow(BRect(180, 60, 1080, 560), "Zestawienie sprzedaży", B_TITLED_WINDOW_LOOK,
              B_NORMAL_WINDOW_FEEL, B_NOT_ZOOMABLE, B_CURRENT_WORKSPACE) {
    SetSizeLimits(600, 2000, 250, 2000);
    BView* widoczek = new BView(BRect(0, 0, 900, 500), "widoczek", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    widoczek->SetViewColor(210, 210, 210, 255);

    const std::string period = Okres::PoprzedniMiesiac(std::time(nullptr)).Zapis();
    okres = new BTextControl(BRect(5, 8, 300, 30), "okres", "Okres:", period.c_str(),
                             new BMessage(MSG_ZESTAWIENIE_POKAZ));
    okres->SetDivider(50);
    widoczek->AddChild(okres);
    wedlugSprzedazy = new BCheckBox(BRect(310, 8, 490, 30), "wgsprzedazy", "według daty sprzedaży",
                                    new BMessage(MSG_ZESTAWIENIE_POKAZ));
    widoczek->AddChild(wedlugSprzedazy);
    widoczek->AddChild(
        new BButton(BRect(495, 6, 570, 30), "pokaz", "Pokaż", new BMessage(MSG_ZESTAWIENIE_POKAZ)));
    widoczek->AddChild(new BButton(BRect(700, 6, 795, 30), "csv", "Eksport CSV…",
                                   new BMessage(MSG_ZESTAWIENIE_CSV),
                                   B_FOLLOW_RIGHT | B_FOLLOW_TOP));
    widoczek->AddChild(new BButton(BRect(800, 6, 895, 30), "drukuj", "Drukuj…",
                                   new BMessage(MSG_ZESTAWIENIE_DRUKUJ),
                                   B_FOLLOW_RIGHT | B_FOLLOW_TOP));
    // Starts at the same x as the list, 5, because both measure the columns from their own left
    // edge.
    widoczek->AddChild(new CaptionView(BRect(5, 36, 880, 56), "kolumny"));
    lista = new BListView(BRect(5, 58, 880, 465), "lista", B_SINGLE_SELECTION_LIST,
                          B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE);
    std::vector<BListView::Column> columns;
    for (const ScreenColumn& column : kColumns)
        columns.push_back({column.left, column.right, column.alignRight});
    lista->SetColumns(std::move(columns));
    widoczek->AddChild(
        new BScrollView("scroll_list", lista, B_FOLLOW_ALL_SIDES, 0, false, true, B_FANCY_BORDER));
    podsumowanie = new SummaryView(BRect(5, 472, 895, 495), "podsumowanie");
    widoczek->AddChild(podsumowanie);
    AddChild(widoczek);
    // Comes last: it reads okres and wedlugSprzedazy and fills lista and podsumowanie, which must
    // all exist by then.
    Pokaz();
}

ZestawienieWnd::~ZestawienieWnd() {
    EmptyList();
}

// fItems owns the rows, the list just points at them. The list is emptied first so that it holds
// no pointer to a deleted item.
void ZestawienieWnd::EmptyList() {
    lista->MakeEmpty();
    for (BListItem* item : fItems)
        delete item;
    fItems.clear();
}

bool ZestawienieWnd::Pokaz() {
    Okres period;
    if (!Okres::Czytaj(okres->Text(), period)) {
        (new BAlert("Zestawienie sprzedaży",
                    "Nie rozumiem okresu. Wpisz miesiąc (2026-11), kwartał (2026-Q4), rok (2026) "
                    "albo dni od–do (2026-11-01..2026-11-30).",
                    "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_WARNING_ALERT))
            ->Go();
        return false;
    }
    // Collected into a local register: Zbierz clears its object before it reads, so a failure
    // there would otherwise wipe the register that the CSV and the printout still use.
    Zestawienie read;
    if (!read.Zbierz(kArchive, period, wedlugSprzedazy->Value() != 0)) {
        (new BAlert("Zestawienie sprzedaży",
                    "Nie można odczytać archiwum faktur (.kalmeno/archiwum): zestawienie nie "
                    "powstało.",
                    "OK", nullptr, nullptr, B_WIDTH_AS_USUAL, B_WARNING_ALERT))
            ->Go();
        return false;
    }
    zestawienie = std::move(read);
    EmptyList();
    for (const WierszZestawienia& row : WierszeZestawienia(zestawienie))
        fItems.push_back(new BStringItem(RowText(row).c_str()));
    lista->AddList(fItems);
    // The header knows podsumowanie just as a BView; the constructor stores a SummaryView in it,
    // and this cast depends on that.
    static_cast<SummaryView*>(podsumowanie)
        ->SetText(zestawienie.okres.Opis() + ". " + OpisSum(zestawienie) + ".");
    return true;
}

bool ZestawienieWnd::EksportCsv(const std::string& path) {
    int error = 0;
    if (WriteFileAtomically(path.c_str(), {ZestawienieDoCsv(zestawienie)}, error))
        return true;
    const std::string text = "Nie zapisano zestawienia w pliku „" + path +
                             "”: " + WriteFailureReason(error) +
                             ". Sprawdź miejsce na dysku i prawo zapisu.";
    (new BAlert("Zestawienie sprzedaży", text.c_str(), "OK", nullptr, nullptr, B_WIDTH_AS_USUAL,
                B_STOP_ALERT))
        ->Go();
    return false;
}

// Builds one line from the configuration's texts while dataLock is held and returns it as a string
// of its own, so the caller needs no lock to use it. An empty text passed to `add` contributes
// neither itself nor its separator.
std::string ZestawienieWnd::Firma() {
    KalmenoApp* app = Kalmeno();
    Guard guard(app->dataLock);
    const KLConfig& c = app->config;
    std::string firm = c.sNaz.data ? c.sNaz.data : "";
    auto add = [&firm](const char* separator, const KLString& text) {
        if (text.length > 0) {
            firm += separator;
            firm.append(text.data, size_t(text.length));
        }
    };
    add(", ", c.sAdr);
    add(", ", c.sKdP);
    add(" ", c.sMia);
    add(", NIP ", c.sNID);
    return firm;
}

void ZestawienieWnd::Drukuj() {
    KalmenoApp* app = Kalmeno();
    auto job = std::make_unique<BPrintJob>("Zestawienie sprzedaży");
    job->SetDocumentName(("zestawienie_" + zestawienie.okres.Zapis()).c_str());
    ZestawieniePrintView* view = new ZestawieniePrintView(zestawienie, Firma());
    AddChild(view);
    BMessage* settings = nullptr;
    {
        // Copied under the lock, so the lock is not held while the dialogs wait for the user. With
        // no set-up kept from before, ConfigPage asks for one first, and a refusal skips the
        // printing.
        Guard guard(app->dataLock);
        settings = app->printSettings ? new BMessage(*app->printSettings) : nullptr;
    }
    bool configured = true;
    if (settings == nullptr)
        configured = job->ConfigPage();
    else
        job->SetSettings(settings);
    if (configured && job->ConfigJob()) {
        // The page set-up is the run's one, shared with the invoices' printouts.
        BMessage* kept = job->Settings();
        {
            Guard guard(app->dataLock);
            // The swap puts the new settings in place under the lock and leaves the former ones,
            // or null, in `kept`, which is deleted after the lock is released.
            std::swap(app->printSettings, kept);
        }
        delete kept;
        job->BeginJob();
        const int pages = view->PageCount();
        // CanContinue is asked before each page and again before the commit, so a job stopped
        // halfway is not committed and ends with its unique_ptr.
        for (int k = 0; k < pages && job->CanContinue(); ++k) {
            view->page = k;
            job->DrawView(view, BRect(0, 0, kPrintedWidth, kPrintedHeight), BPoint(0, 0));
            job->SpoolPage();
        }
        if (job->CanContinue())
            BPrintJob::CommitInBackground(std::move(job));
    }
    RemoveChild(view);
    delete view;
}

void ZestawienieWnd::MessageReceived(BMessage* message) {
    switch (message->what) {
    case MSG_ZESTAWIENIE_POKAZ:
        Pokaz();
        break;
    case MSG_ZESTAWIENIE_CSV: {
        ZapiszJakoDlg::Answer answer;
        answer.path = platform::print::DocumentsDirectory() + "/zestawienie_" +
                      zestawienie.okres.Zapis() + ".csv";
        // The conditions run left to right: the question about replacing a file is put just for an
        // accepted name, and EksportCsv runs after it agrees. `answer` lives in this block, so it
        // outlives the modal dialog that writes into it.
        if (platform::RunModal(
                new ZapiszJakoDlg("Eksport zestawienia", "Zapisz plik CSV jako:", &answer)) &&
            answer.accepted && platform::MayReplace(answer.path))
            EksportCsv(answer.path);
        break;
    }
    case MSG_ZESTAWIENIE_DRUKUJ:
        Drukuj();
        break;
    default:
        break;
    }
}
