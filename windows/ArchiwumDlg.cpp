#include "windows/ArchiwumDlg.h"

#include "core/CommandCodes.h"
#include "core/KalmenoApp.h"
#include "invoice/ArchiwumSearch.h"
#include "invoice/Faktura.h"
#include "ksef/net/KsefArchiwum.h"
#include "ksef/net/KsefUstawienia.h"
#include "platform/BAlert.h"
#include "platform/BButton.h"
#include "platform/BCheckBox.h"
#include "platform/BListView.h"
#include "platform/BMessenger.h"
#include "platform/BScrollView.h"
#include "platform/BTextControl.h"
#include "platform/BView.h"
#include "platform/LooperRegistry.h"
#include "platform/RunModal.h"
#include "platform/Toolkit.h"
#include "windows/FakturaItem.h"
#include "windows/KsefHasloDlg.h"
#include "windows/KsefWatek.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

const char* const kArchive = ".kalmeno/archiwum";
const char* const kDataDir = ".kalmeno";

// Between the window and its search thread only; no other window sees them.
constexpr uint32 kMsgRunSearch = 0x61537a6b;  // "aSzk": the search thread, a search to run
constexpr uint32 kMsgSearchDone = 0x61476f74; // "aGot": the window, a search has finished

} // namespace

// The window's search thread: a looper of its own, which runs one search at a time. Being a
// looper of the platform, a search in hand counts as work still being done, like a message a
// window is handling, for whoever waits until the program has nothing left to do.
//
// A search is numbered; asking for a newer one makes the running one stop at its next files
// and skips the ones still queued, and only the newest search's lines are handed over.
class ArchiwumDlg::Searcher : public BLooper {
public:
    explicit Searcher(const BMessenger& window) : fWindow(window) {
        platform::LooperRegistry::Add(this, nullptr);
        SetRunning(true);
        fThread = std::thread([this] { Run(); });
    }

    ~Searcher() override {
        fWanted = 0; // stops the running search
        StopAccepting();
        fThread.join();
        SetRunning(false);
        platform::LooperRegistry::Remove(this);
        for (FakturaItem* item : fReady)
            delete item;
    }

    Searcher(const Searcher&) = delete;
    Searcher& operator=(const Searcher&) = delete;

    void Start(const char* search, long long number) {
        fWanted = number;
        BMessage request(kMsgRunSearch);
        request.AddInt64("number", number);
        if (search)
            request.AddString("text", search);
        PostMessage(&request);
    }

    // The lines of search `number`, once it has finished; false when they are not there.
    bool Take(long long number, std::vector<FakturaItem*>& items) {
        std::lock_guard<std::mutex> lock(fMutex);
        if (fReadyNumber != number)
            return false;
        items.swap(fReady);
        fReadyNumber = 0;
        return true;
    }

    bool IsLooperThread() const override { return fThreadId.load() == std::this_thread::get_id(); }

    void MessageReceived(BMessage* message) override {
        int64 number = 0;
        if (message->what != kMsgRunSearch || !message->FindInt64("number", &number) ||
            number != fWanted.load())
            return;
        std::string text;
        const bool hasText = message->FindString("text", &text);
        auto superseded = [this, number] { return fWanted.load() != number; };

        // A directory that cannot be opened gives an empty list.
        std::vector<ArchiwumSearch::Found> found;
        ArchiwumSearch::Run(kArchive, hasText ? text.c_str() : nullptr, found, superseded);
        if (superseded())
            return;
        AddKsefStates(found, hasText ? text : std::string());
        std::vector<FakturaItem*> items = MakeItems(found);
        {
            std::lock_guard<std::mutex> lock(fMutex);
            fReady.swap(items);
            fReadyNumber = number;
        }
        // What the swap took out: a result the window never took. (Freed once, here.)
        for (FakturaItem* item : items)
            delete item;
        // Posted while this search still counts as being handled, so that no moment between
        // the two looks idle.
        BMessage done(kMsgSearchDone);
        done.AddInt64("number", number);
        fWindow.PostMessage(&done);
    }

private:
    // Once KSeF is set up, each line tells the invoice's KSeF state, and a search also finds
    // the invoices whose KSeF number holds the text.
    static void AddKsefStates(std::vector<ArchiwumSearch::Found>& found, const std::string& text) {
        if (!ksefarchiwum::Configured(kDataDir))
            return;
        for (const std::string& file : ksefarchiwum::FilesWithKsefNumber(kDataDir, text)) {
            const bool listed = std::any_of(found.begin(), found.end(),
                                            [&](const auto& f) { return file == f.path.data; });
            Faktura faktura;
            if (listed || !faktura.LoadFromFile(file.c_str()))
                continue;
            found.push_back({faktura.GetDescription(), KLString(file.c_str())});
        }
        for (ArchiwumSearch::Found& f : found) {
            const std::string label = ksefarchiwum::Label(kDataDir, f.path.data);
            f.description.Add(("   " + label).c_str());
        }
    }

    // The lines of the list, made on as many threads as the search used: for an archive of
    // thousands the allocations cost as much as a good part of the search. In list order.
    static std::vector<FakturaItem*> MakeItems(std::vector<ArchiwumSearch::Found>& found) {
        std::vector<FakturaItem*> items(found.size(), nullptr);
        auto make = [&](size_t from, size_t to) {
            for (size_t i = from; i < to; ++i)
                items[i] = new FakturaItem(found[i].description.data, std::move(found[i].path));
        };
        constexpr size_t PerThread = 2048; // fewer lines are made at once where they are
        const size_t threads = std::max<size_t>(
            1, std::min(size_t(ArchiwumSearch::UsableProcessors()), found.size() / PerThread));
        const size_t share = (found.size() + threads - 1) / threads;
        std::vector<std::thread> helpers;
        size_t mine = found.size(); // this thread makes what no helper took
        for (size_t t = 1; t < threads; ++t) {
            try {
                helpers.emplace_back(make, t * share, std::min(found.size(), (t + 1) * share));
            } catch (const std::system_error&) {
                mine = t * share;
                break;
            }
        }
        make(0, std::min(share, found.size()));
        if (mine < found.size()) // helpers that could not be started
            make(mine, found.size());
        for (std::thread& helper : helpers)
            helper.join();
        return items;
    }

    void Run() {
        fThreadId = std::this_thread::get_id();
        while (std::unique_ptr<BMessage> message = NextMessage())
            Handle(std::move(message));
    }

    BMessenger fWindow;
    std::atomic<long long> fWanted{0};
    std::atomic<std::thread::id> fThreadId{};
    std::mutex fMutex;
    std::vector<FakturaItem*> fReady;
    long long fReadyNumber = 0;
    std::thread fThread;
};

ArchiwumDlg::ArchiwumDlg()
    : BWindow(BRect(100, 100, 500, 525), "Archiwum faktur VAT", B_TITLED_WINDOW_LOOK,
              B_NORMAL_WINDOW_FEEL, B_NOT_ZOOMABLE, B_CURRENT_WORKSPACE) {
    SetSizeLimits(200, 1024, 200, 1024);
    BView* widoczek = new BView(BRect(0, 0, 400, 425), "widoczek", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    widoczek->SetViewColor(210, 210, 210, 255);

    // Enter in the field searches as "Szukaj" does (leaving the field does not: a click on a
    // line must not rebuild the list under it); a double click, or Enter, on a line opens it
    // as "Otwórz" does.
    szukaj = new BTextControl(BRect(5, 8, 350, 30), "Szukaj", "Przeszukiwanie bazy:", "", nullptr,
                              B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP, B_WILL_DRAW | B_NAVIGABLE);
    szukaj->SetDivider(100);
    szukaj->SetEnterMessage(new BMessage(MSG_SEARCH));
    widoczek->AddChild(szukaj);
    widoczek->AddChild(new BButton(BRect(352, 5, 395, 30), "szukaj", "Szukaj",
                                   new BMessage(MSG_SEARCH), B_FOLLOW_RIGHT | B_FOLLOW_TOP,
                                   B_WILL_DRAW | B_NAVIGABLE));
    lista = new BListView(BRect(5, 35, 380, 370), "lista", B_SINGLE_SELECTION_LIST,
                          B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE);
    lista->SetInvocationMessage(new BMessage(MSG_OK));
    widoczek->AddChild(
        new BScrollView("scroll_list", lista, B_FOLLOW_ALL_SIDES, 0, false, true, B_FANCY_BORDER));
    nieZamykaj =
        new BCheckBox(BRect(5, 375, 295, 395), "NieZamykaj", "Nie zamykaj tego okna automatycznie",
                      nullptr, B_FOLLOW_LEFT | B_FOLLOW_BOTTOM, B_WILL_DRAW | B_NAVIGABLE);
    widoczek->AddChild(nieZamykaj);
    widoczek->AddChild(new BButton(BRect(300, 375, 395, 395), "open", "Otwórz",
                                   new BMessage(MSG_OK), B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM,
                                   B_WILL_DRAW | B_NAVIGABLE));
    widoczek->AddChild(new BButton(BRect(5, 400, 150, 420), "ksef", "Wyślij niewysłane",
                                   new BMessage(MSG_KSEF_SEND_UNSENT),
                                   B_FOLLOW_LEFT | B_FOLLOW_BOTTOM, B_WILL_DRAW | B_NAVIGABLE));
    AddChild(widoczek);
    // Ctrl+F: to the search field, as in every program that searches.
    AddShortcut('F', new BMessage(MSG_FOCUS_SEARCH));

    fSearcher = std::make_unique<Searcher>(BMessenger(this));
    Fill(nullptr);
}

// The search thread goes first, so that nothing is handed over while the list is emptied.
ArchiwumDlg::~ArchiwumDlg() {
    fSearcher.reset();
    EmptyList();
}

void ArchiwumDlg::Fill(const char* search) {
    EmptyList();
    fSearcher->Start(search, ++fSearch);
}

void ArchiwumDlg::MessageReceived(BMessage* message) {
    switch (message->what) {
    case MSG_SEARCH:
        Fill(szukaj->Text());
        break;
    case MSG_FOCUS_SEARCH:
        szukaj->MakeFocus(true);
        break;
    case MSG_OK:
        // With nothing selected there is nothing to open, and the window stays.
        if (OnOK() && nieZamykaj->Value() == 0)
            Quit();
        break;
    case kMsgSearchDone:
        ShowFound(message);
        break;
    case MSG_KSEF_SEND_UNSENT:
        SendUnsent();
        break;
    case MSG_KSEF_PROGRESS: {
        std::string text;
        if (message->FindString("text", &text))
            SetTitle(("Archiwum faktur VAT — KSeF: " + text).c_str());
        break;
    }
    case MSG_KSEF_DONE:
        OnKsefDone(message);
        break;
    default:
        break;
    }
}

bool ArchiwumDlg::OnOK() {
    std::string path;
    {
        platform::ToolkitLock lock;
        const auto* item = dynamic_cast<FakturaItem*>(lista->ItemAt(lista->CurrentSelection()));
        if (!item)
            return false;
        path = item->path.data;
    }
    // Opening makes and shows a window, which waits for the toolkit thread: not under its lock.
    Kalmeno()->ShowNewWindow(path.c_str());
    return true;
}

void ArchiwumDlg::ShowFound(BMessage* message) {
    int64 number = 0;
    std::vector<FakturaItem*> items;
    if (!message->FindInt64("number", &number) || number != fSearch ||
        !fSearcher->Take(number, items))
        return;
    // In one step: the list is laid out and drawn once, however many lines there are.
    lista->AddList(std::vector<BListItem*>(items.begin(), items.end()));
}

void ArchiwumDlg::EmptyList() {
    std::vector<BListItem*> items;
    {
        platform::ToolkitLock lock;
        const int32 count = lista->CountItems();
        items.reserve(size_t(count));
        for (int32 i = 0; i < count; ++i)
            items.push_back(lista->ItemAt(i));
        lista->MakeEmpty();
    }
    for (BListItem* item : items)
        delete item;
}

// Every invoice KSeF does not hold, in one session, after the user has seen how many and to
// which environment; the KSeF thread sends, the title follows it, the list shows the outcome.
void ArchiwumDlg::SendUnsent() {
    if (fKsefBusy)
        return;
    const std::vector<std::string> files = ksefarchiwum::Unsent(kDataDir);
    if (files.empty()) {
        (new BAlert("KSeF", "Wszystkie faktury archiwum są już w KSeF (albo odrzucone).", "OK"))
            ->Go();
        return;
    }
    KsefUstawienia settings;
    settings.Load(KsefUstawienia::PathIn(kDataDir));
    const std::string question = "Wysłać do KSeF niewysłane faktury (" +
                                 std::to_string(files.size()) + ") w jednej sesji (środowisko " +
                                 settings.EnvironmentName() + ")?";
    if ((new BAlert("KSeF", question.c_str(), "Anuluj", "Wyślij", nullptr, B_WIDTH_AS_USUAL,
                    B_IDEA_ALERT))
            ->Go() != 1)
        return;
    KsefWatek* thread = Kalmeno()->Ksef();
    if (thread->NeedsKeyPassword()) {
        KsefHasloDlg::Answer answer;
        if (!platform::RunModal(new KsefHasloDlg(&answer, settings.keyFile.c_str())) ||
            !answer.accepted)
            return;
        thread->SetKeyPassword(std::move(answer.password));
    }
    if (thread->Send(files, BMessenger(this))) {
        fKsefBusy = true;
        SetTitle("Archiwum faktur VAT — KSeF: wysyłanie…");
    }
}

void ArchiwumDlg::OnKsefDone(BMessage* message) {
    fKsefBusy = false;
    SetTitle("Archiwum faktur VAT");
    int accepted = 0;
    int all = 0;
    std::string failures;
    std::string number;
    std::string text;
    std::string ksef;
    for (int32 i = 0; message->FindString("ksef", i, &ksef); ++i) {
        ++all;
        if (!ksef.empty()) {
            ++accepted;
            continue;
        }
        message->FindString("number", i, &number);
        message->FindString("message", i, &text);
        // An alert cannot scroll: the first few are named, the list shows them all.
        if (all - accepted <= 10)
            failures += "\n" + (number.empty() ? std::string("?") : number) + ": " +
                        text.substr(0, text.find('\n'));
    }
    Fill(szukaj->Text());
    const std::string summary =
        "W KSeF: " + std::to_string(accepted) + " z " + std::to_string(all) + "." + failures;
    (new BAlert("KSeF", summary.c_str(), "OK", nullptr, nullptr, B_WIDTH_AS_USUAL,
                accepted == all ? B_INFO_ALERT : B_WARNING_ALERT))
        ->Go();
}
