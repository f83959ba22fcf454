#include "windows/DataBaseWindow.h"

#include "core/CommandCodes.h"
#include "core/KalmenoApp.h"
#include "data/DataBase.h"
#include "platform/BAlert.h"
#include "platform/BButton.h"
#include "platform/BInvoker.h"
#include "platform/BListView.h"
#include "platform/BMessage.h"
#include "platform/BMessenger.h"
#include "platform/BScrollView.h"
#include "platform/BTextControl.h"
#include "platform/BView.h"
#include "platform/Toolkit.h"
#include "windows/MyItem.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <sched.h>
#include <system_error>
#include <thread>

namespace {

using Guard = std::lock_guard<std::recursive_mutex>;

// Counts the entries written back by edit dialogs; read and written under the data lock, and
// atomic because the browsers compare it on their own threads.
std::atomic<unsigned> entriesEdited{0};

struct BrowserButton {
    const char* name;
    const char* label;
    BRect frame;
    uint32 command;
    uint32 resizingMode;
};

// The first three stay at the bottom left, "Do faktury >>" at the bottom right.
constexpr BrowserButton kButtons[] = {
    {"Add", "Dodaj", BRect(5, 305, 45, 330), MSG_ADD_ENTRY, B_FOLLOW_LEFT | B_FOLLOW_BOTTOM},
    {"Delete", "Usuń", BRect(50, 305, 90, 330), MSG_REMOVE_ENTRY, B_FOLLOW_LEFT | B_FOLLOW_BOTTOM},
    {"Edit", "Edytuj", BRect(95, 305, 135, 330), MSG_EDIT_ENTRY, B_FOLLOW_LEFT | B_FOLLOW_BOTTOM},
    {"DoFaktury", "Do faktury >>", BRect(15, 335, 140, 360), MSG_TO_INVOICE,
     B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM},
};

// A row while the rows are put in order: the first eight bytes of its text as one number
// (big-endian, so numbers order as the bytes do) decide most comparisons without reading
// the texts; equal texts keep store order.
struct SortRow {
    uint64_t prefix;
    const char* text;
    bool full; // the text fills the eight bytes (and may go on)
    int storeIndex;
    uint32_t made; // its place among the rows made
};

uint64_t PrefixOf(const char* text, bool& full) {
    uint64_t prefix = 0;
    int i = 0;
    for (; i < 8 && text[i] != '\0'; ++i)
        prefix = (prefix << 8) | static_cast<unsigned char>(text[i]);
    full = i == 8;
    // An empty text is all padding (a shift by the whole 64 bits would be undefined).
    return i == 0 ? 0 : prefix << (8 * (8 - i));
}

bool Before(const SortRow& a, const SortRow& b) {
    if (a.prefix != b.prefix)
        return a.prefix < b.prefix;
    // Equal prefixes: a text that ends within them ends where the other does (the padding is
    // its terminating zero), so either both are that same short text or both fill the eight
    // bytes and the rest decides.
    const int order = a.full ? std::strcmp(a.text + 8, b.text + 8) : 0;
    return order != 0 ? order < 0 : a.storeIndex < b.storeIndex;
}

// A store of a hundred thousand entries is named, ordered and searched in parts side by side.
// The workers only read entries (and make rows nobody else sees yet) while the browser's
// thread holds the data lock for them, so no other window changes an entry meanwhile. They
// take no lock of the program's, so waiting for them under the data lock cannot deadlock.
constexpr size_t kMaxParts = 8;
constexpr size_t kLeastPerPart = 4096;

// The processors this program may run on (fewer than the machine's when it is bound to some):
// more workers than those would only take turns.
size_t UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return size_t(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

} // namespace

// Kept for the window's life: threads made for each rebuild would each start with a fresh
// allocation arena, which costs more than the work they share.
class DataBaseWindow::Workers {
public:
    Workers() {
        const size_t cores = UsableCores();
        for (size_t i = 1; i < std::min(cores, kMaxParts); ++i) {
            try {
                threads.emplace_back([this, i] { Loop(i); });
            } catch (const std::system_error&) {
                break; // fewer helpers, the same work
            }
        }
    }

    ~Workers() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        for (std::thread& thread : threads)
            thread.join();
    }

    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    size_t MaxParts() const { return threads.size() + 1; }

    // Runs work(part) for every part below `parts` (at most MaxParts()), part 0 on the calling
    // thread, and returns once all are done.
    void Run(size_t parts, const std::function<void(size_t)>& work) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            job = &work;
            jobParts = parts;
            remaining = parts - 1;
            ++generation;
        }
        wake.notify_all();
        work(0);
        std::unique_lock<std::mutex> lock(mutex);
        done.wait(lock, [this] { return remaining == 0; });
        job = nullptr;
    }

private:
    void Loop(size_t part) {
        unsigned long seen = 0;
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return stopping || generation != seen; });
            if (stopping)
                return;
            seen = generation;
            if (part >= jobParts)
                continue;
            const std::function<void(size_t)>* work = job;
            lock.unlock();
            (*work)(part);
            lock.lock();
            if (--remaining == 0)
                done.notify_one();
        }
    }

    std::mutex mutex;
    std::condition_variable wake, done;
    const std::function<void(size_t)>* job = nullptr;
    size_t jobParts = 0;
    size_t remaining = 0;
    unsigned long generation = 0;
    bool stopping = false;
    std::vector<std::thread> threads;
};

namespace {

// Runs work(begin, end, part) over [0, n) cut into parts; returns the parts' bounds (part p is
// [bounds[p], bounds[p + 1])). Small amounts stay on the calling thread.
template <typename Work, typename MakeWorkers>
std::vector<size_t> InParts(size_t n, const Work& work, const MakeWorkers& workers) {
    size_t parts = std::clamp(n / kLeastPerPart, size_t(1), kMaxParts);
    auto* helpers = parts > 1 ? workers() : nullptr;
    if (helpers != nullptr)
        parts = std::min(parts, helpers->MaxParts());
    std::vector<size_t> bounds(parts + 1);
    for (size_t p = 0; p <= parts; ++p)
        bounds[p] = n * p / parts;
    if (parts == 1)
        work(bounds[0], bounds[1], size_t(0));
    else
        helpers->Run(parts, [&](size_t p) { work(bounds[p], bounds[p + 1], p); });
    return bounds;
}

// Whether `longer` holds `part`: then whatever a search for `longer` finds, a search for
// `part` finds too, and filtering for `longer` need only look at what `part` let through.
bool Holds(const std::string& longer, const std::string& part) {
    return !part.empty() && longer.find(part) != std::string::npos;
}

} // namespace

DataBaseWindow::DataBaseWindow(DataBase* shownStore)
    : BWindow(BRect(20, 265, 160, 625), "", B_TITLED_WINDOW_LOOK, B_NORMAL_WINDOW_FEEL,
              B_NOT_ZOOMABLE),
      list(nullptr), store(shownStore), searchField(nullptr) {
    std::string title;
    {
        Guard guard(Kalmeno()->dataLock);
        title = store->title.data;
    }
    SetTitle(title.c_str());
    SetSizeLimits(130, 700, 200, 700);

    BView* widoczek = new BView(BRect(0, 0, 140, 380), "widoczek", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    widoczek->SetViewColor(210, 210, 210, 255);

    searchField = new BTextControl(BRect(5, 5, 135, 30), "Szukaj", nullptr, "Wpisz szukaną frazę",
                                   new BMessage(MSG_SEARCH), B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP,
                                   B_WILL_DRAW | B_NAVIGABLE);
    searchField->SetModificationMessage(new BMessage(MSG_SEARCH));
    widoczek->AddChild(searchField);

    list = new BListView(BRect(5, 35, 125, 300), "lista", B_SINGLE_SELECTION_LIST,
                         B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE);
    widoczek->AddChild(
        new BScrollView("scroll_list", list, B_FOLLOW_ALL_SIDES, 0, false, true, B_FANCY_BORDER));

    for (const BrowserButton& button : kButtons)
        widoczek->AddChild(new BButton(button.frame, button.name, button.label,
                                       new BMessage(button.command), button.resizingMode,
                                       B_WILL_DRAW | B_NAVIGABLE));
    AddChild(widoczek);
    // Ctrl+F: to the search field, as in every program that searches.
    AddShortcut('F', new BMessage(MSG_FOCUS_SEARCH));
}

// The list does not own its rows: it lets go of them before they are freed.
DataBaseWindow::~DataBaseWindow() {
    list->MakeEmpty();
    // Also when the window was closed without being asked (replaced by a fresh browser, or
    // closed with every window): the registry never keeps a browser that is gone.
    Kalmeno()->OnHideDataBase(this);
}

void DataBaseWindow::EntryEdited() {
    entriesEdited.fetch_add(1);
}

void DataBaseWindow::MessageReceived(BMessage* message) {
    switch (message->what) {
    case MSG_FOCUS_SEARCH:
        searchField->MakeFocus(true);
        break;
    case MSG_ADD_ENTRY: {
        // The new entry is in the store from now on, whatever its dialog does.
        DatabaseEntry* entry = nullptr;
        {
            Guard guard(Kalmeno()->dataLock);
            entry = store->CreateNewObject();
            if (entry != nullptr)
                entry->MakeDefault();
        }
        // The dialog reads the entry under the lock itself; it is built outside it.
        if (BWindow* dialog = entry != nullptr ? entry->GetEditWindow() : nullptr)
            dialog->Show();
        break;
    }
    case MSG_REMOVE_ENTRY:
        OnRemove();
        break;
    case MSG_REMOVE_ANSWERED:
        OnRemoveAnswered(message);
        break;
    case MSG_EDIT_ENTRY:
        OnEdit();
        break;
    case MSG_TO_INVOICE:
        DoFaktury();
        break;
    case MSG_SEARCH:
        searchText = KLString(searchField->Text());
        UpdateList();
        break;
    default:
        break;
    }
}

bool DataBaseWindow::QuitRequested() {
    Kalmeno()->OnHideDataBase(this);
    return true;
}

// Entries added, removed or changed in an edit dialog or by other windows show from here.
// When nothing changed the list stays as it is: the click that activated the window selects
// exactly the line under it, with no list made anew beneath it.
void DataBaseWindow::WindowActivated(bool active) {
    if (!active)
        return;
    bool current;
    {
        Guard guard(Kalmeno()->dataLock);
        current = RowsCurrent();
    }
    if (!current)
        Rebuild(true);
}

void DataBaseWindow::UpdateList() {
    Rebuild(false);
}

DataBaseWindow::Workers* DataBaseWindow::Helpers() {
    if (!workers)
        workers = std::make_unique<Workers>();
    return workers.get();
}

DatabaseEntry* DataBaseWindow::SelectedEntry() const {
    const auto* item = static_cast<const MyItem*>(list->ItemAt(list->CurrentSelection()));
    return item != nullptr ? item->entry : nullptr;
}

void DataBaseWindow::Rebuild(bool takeNames) {
    DatabaseEntry* selected = SelectedEntry();
    searchText.Trim();
    std::vector<BListItem*> shown;
    int32 selectedRow = -1;
    {
        Guard guard(Kalmeno()->dataLock);
        if (takeNames || !RowsCurrent())
            MakeRows();
        Filter(selected, shown, selectedRow);
    }
    // The rows are already in the order of MyItemCompare, so the list needs no sort. The list
    // is refilled in one hold of the toolkit lock and in one step, so the toolkit thread is
    // woken once, the scroll bar set once, and no half-filled list is ever drawn.
    {
        platform::ToolkitLock lock;
        // A click may have chosen another line since the rows were filtered (the click that
        // activated the window): that line is the one kept selected, not the one before.
        const DatabaseEntry* chosen = SelectedEntry();
        if (chosen != selected) {
            selectedRow = -1;
            for (size_t i = 0; i < shown.size() && chosen; ++i)
                if (static_cast<const MyItem*>(shown[i])->entry == chosen)
                    selectedRow = int32(i);
        }
        list->MakeEmpty();
        list->AddList(shown);
        if (selectedRow >= 0) {
            list->Select(selectedRow);
            list->ScrollToSelection();
        }
    }
    retired.clear();
}

bool DataBaseWindow::RowsCurrent() const {
    return madeAtEdit == entriesEdited.load() && size_t(store->count) == madeFrom.size() &&
           std::equal(madeFrom.begin(), madeFrom.end(), store->entries);
}

void DataBaseWindow::MakeRows() {
    const int count = store->count;
    madeFrom.assign(store->entries, store->entries + count);
    madeAtEdit = entriesEdited.load();
    for (auto& item : made)
        retired.push_back(std::move(item));

    // Slots without an entry are skipped; the others keep their store order.
    madeEntries.clear();
    madeEntries.reserve(size_t(count));
    std::vector<int> storeIndex;
    storeIndex.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        if (madeFrom[size_t(i)] != nullptr) {
            madeEntries.push_back(madeFrom[size_t(i)]);
            storeIndex.push_back(i);
        }

    // Names are taken and the rows put in order in parts side by side, then the ordered parts
    // are merged.
    const size_t n = madeEntries.size();
    made.clear();
    made.resize(n);
    std::vector<SortRow> order(n);
    const std::vector<size_t> bounds = InParts(
        n,
        [&](size_t begin, size_t end, size_t) {
            for (size_t i = begin; i < end; ++i) {
                DatabaseEntry* entry = madeEntries[i];
                made[i] = std::make_unique<MyItem>(entry->GetName().data, entry);
                const char* text = made[i]->Text();
                bool full = false;
                const uint64_t prefix = PrefixOf(text, full);
                order[i] = {prefix, text, full, storeIndex[i], uint32_t(i)};
            }
            std::sort(order.begin() + std::ptrdiff_t(begin), order.begin() + std::ptrdiff_t(end),
                      Before);
        },
        [this] { return Helpers(); });
    const size_t runs = bounds.size() - 1;
    for (size_t width = 1; width < runs; width *= 2)
        for (size_t left = 0; left + width < runs; left += 2 * width) {
            const size_t right = std::min(left + 2 * width, runs);
            std::inplace_merge(order.begin() + std::ptrdiff_t(bounds[left]),
                               order.begin() + std::ptrdiff_t(bounds[left + width]),
                               order.begin() + std::ptrdiff_t(bounds[right]), Before);
        }
    rowOrder.resize(n);
    for (size_t i = 0; i < n; ++i)
        rowOrder[i] = order[i].made;
    filtered = false;
}

void DataBaseWindow::Filter(DatabaseEntry* selected, std::vector<BListItem*>& shown,
                            int32& selectedRow) {
    const size_t n = made.size();
    const uint32_t selectedAt =
        uint32_t(std::find(madeEntries.begin(), madeEntries.end(), selected) - madeEntries.begin());
    const std::string phrase = searchText.data;
    if (phrase.empty()) {
        matched.clear();
        matchedAll = true;
    } else {
        // Typing on at the end (or anywhere) of the phrase only narrows what it found.
        const bool narrowing = filtered && !matchedAll && Holds(phrase, filteredBy);
        const size_t candidates = narrowing ? matched.size() : n;
        // The entries are searched in store order, each part keeping its finds in that order;
        // the parts follow one another.
        std::vector<std::vector<uint32_t>> parts(kMaxParts);
        InParts(
            candidates,
            [&](size_t begin, size_t end, size_t part) {
                std::vector<uint32_t>& found = parts[part];
                found.reserve(end - begin);
                for (size_t i = begin; i < end; ++i) {
                    const uint32_t at = narrowing ? matched[i] : uint32_t(i);
                    if (madeEntries[at]->ContainsString(searchText))
                        found.push_back(at);
                }
            },
            [this] { return Helpers(); });
        matched.clear();
        for (const std::vector<uint32_t>& found : parts)
            matched.insert(matched.end(), found.begin(), found.end());
        matchedAll = false;
    }
    filteredBy = phrase;
    filtered = true;

    // The rows let through, in list order.
    std::vector<bool> through;
    if (!matchedAll) {
        through.assign(n, false);
        for (const uint32_t at : matched)
            through[at] = true;
    }
    shown.clear();
    shown.reserve(matchedAll ? n : matched.size());
    for (const uint32_t at : rowOrder)
        if (matchedAll || through[at]) {
            if (at == selectedAt)
                selectedRow = int32(shown.size());
            shown.push_back(made[at].get());
        }
}

void DataBaseWindow::DoFaktury() {
    DatabaseEntry* entry = SelectedEntry();
    if (entry == nullptr)
        return;
    KalmenoApp* app = Kalmeno();
    // The position and the posting under one hold of the lock, so no removal comes between.
    Guard guard(app->dataLock);
    const int index = store->GetIndex(entry);
    // An entry another window removed meanwhile is no longer in the store: nothing to send.
    if (index < 0 || app->GetCurrentFaktura() == nullptr)
        return;
    BMessage message(store->GetAddMessage());
    message.AddInt32("nr", index);
    app->PostToCurrentFaktura(&message);
}

void DataBaseWindow::OnEdit() {
    DatabaseEntry* entry = SelectedEntry();
    if (entry == nullptr)
        return;
    if (BWindow* dialog = entry->GetEditWindow())
        dialog->Show();
}

// A removed entry cannot be brought back: the user is asked first, and the answer comes back
// as a message, so the window stays responsive while the question is up. "Anuluj" is the
// first button, which Escape presses.
void DataBaseWindow::OnRemove() {
    DatabaseEntry* entry = SelectedEntry();
    if (entry == nullptr)
        return;
    // The entry as its row names it, without the blanks that line the rows up.
    std::string name;
    {
        Guard guard(Kalmeno()->dataLock);
        const KLString row = entry->GetName();
        for (const char* p = row.data; *p != '\0'; ++p)
            if (*p != ' ' || (!name.empty() && name.back() != ' '))
                name.push_back(*p);
    }
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    const std::string question = "Usunąć „" + name + "”?";
    BMessage* answer = new BMessage(MSG_REMOVE_ANSWERED);
    answer->AddPointer("entry", entry);
    (new BAlert("Usuń", question.c_str(), "Anuluj", "Usuń", nullptr, B_WIDTH_AS_USUAL,
                B_WARNING_ALERT))
        ->Go(new BInvoker(answer, BMessenger(this)));
}

void DataBaseWindow::OnRemoveAnswered(BMessage* message) {
    int32 which = -1;
    void* pointer = nullptr;
    if (!message->FindInt32("which", &which) || which != 1 ||
        !message->FindPointer("entry", &pointer))
        return;
    auto* entry = static_cast<DatabaseEntry*>(pointer);
    {
        Guard guard(Kalmeno()->dataLock);
        // Removed meanwhile by another window: nothing left to remove. (A removed entry is
        // kept among the removed ones, so the pointer still names it.)
        if (store->GetIndex(entry) < 0)
            return;
        store->Remove(entry);
    }
    UpdateList();
}
