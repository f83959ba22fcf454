#include "windows/DataBaseWindow.h"

#include "core/CommandCodes.h"
#include "core/KalmenoApp.h"
#include "data/DataBase.h"
#include "platform/BButton.h"
#include "platform/BListView.h"
#include "platform/BMessage.h"
#include "platform/BScrollView.h"
#include "platform/BTextControl.h"
#include "platform/BView.h"
#include "windows/MyItem.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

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
    int storeIndex;
    MyItem* item;
};

uint64_t PrefixOf(const char* text) {
    uint64_t prefix = 0;
    int i = 0;
    for (; i < 8 && text[i] != '\0'; ++i)
        prefix = (prefix << 8) | static_cast<unsigned char>(text[i]);
    return prefix << (8 * (8 - i));
}

bool Before(const SortRow& a, const SortRow& b) {
    if (a.prefix != b.prefix)
        return a.prefix < b.prefix;
    // Equal prefixes: either both texts ended within them (then they are equal) or both go on.
    int order = 0;
    if (std::strlen(a.text) >= 8 && std::strlen(b.text) >= 8)
        order = std::strcmp(a.text + 8, b.text + 8);
    else
        order = std::strcmp(a.text, b.text);
    return order != 0 ? order < 0 : a.storeIndex < b.storeIndex;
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

// Entries added or changed in an edit dialog or by other windows show from here.
void DataBaseWindow::WindowActivated(bool active) {
    if (active)
        Rebuild(true);
}

void DataBaseWindow::UpdateList() {
    Rebuild(false);
}

DatabaseEntry* DataBaseWindow::SelectedEntry() const {
    const auto* item = static_cast<const MyItem*>(list->ItemAt(list->CurrentSelection()));
    return item != nullptr ? item->entry : nullptr;
}

void DataBaseWindow::Rebuild(bool takeNames) {
    DatabaseEntry* selected = SelectedEntry();
    searchText.Trim();
    std::vector<MyItem*> shown;
    {
        Guard guard(Kalmeno()->dataLock);
        if (takeNames || !RowsCurrent())
            MakeRows();
        Filter(shown);
    }
    // The rows are already in the order of MyItemCompare, so the list needs no sort.
    list->MakeEmpty();
    for (MyItem* item : shown)
        list->AddItem(item);
    retired.clear();

    const auto at = std::find_if(shown.begin(), shown.end(), [selected](const MyItem* item) {
        return item->entry == selected;
    });
    if (selected != nullptr && at != shown.end()) {
        list->Select(int32(at - shown.begin()));
        list->ScrollToSelection();
    }
}

bool DataBaseWindow::RowsCurrent() const {
    return madeAtEdit == entriesEdited.load() && size_t(store->count) == madeFrom.size() &&
           std::equal(madeFrom.begin(), madeFrom.end(), store->entries);
}

void DataBaseWindow::MakeRows() {
    const int count = store->count;
    madeFrom.assign(store->entries, store->entries + count);
    madeAtEdit = entriesEdited.load();

    std::vector<SortRow> order;
    order.reserve(size_t(count));
    for (auto& row : rows)
        retired.push_back(std::move(row));
    rows.clear();
    for (int i = 0; i < count; ++i) {
        DatabaseEntry* entry = store->entries[i];
        if (entry == nullptr)
            continue;
        auto* item = new MyItem(entry->GetName().data, entry);
        order.push_back({PrefixOf(item->Text()), item->Text(), i, item});
    }
    std::sort(order.begin(), order.end(), Before);
    rows.reserve(order.size());
    for (const SortRow& row : order)
        rows.emplace_back(row.item);
    filtered = false;
}

void DataBaseWindow::Filter(std::vector<MyItem*>& shown) {
    const std::string phrase = searchText.data;
    if (phrase.empty()) {
        shown.reserve(rows.size());
        for (const auto& row : rows)
            shown.push_back(row.get());
    } else if (filtered && Holds(phrase, filteredBy)) {
        // Typing on at the end (or anywhere) of the phrase only narrows what it found.
        for (MyItem* item : lastShown)
            if (item->entry->ContainsString(searchText))
                shown.push_back(item);
    } else {
        for (const auto& row : rows)
            if (row->entry->ContainsString(searchText))
                shown.push_back(row.get());
    }
    filteredBy = phrase;
    lastShown = shown;
    filtered = true;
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

void DataBaseWindow::OnRemove() {
    DatabaseEntry* entry = SelectedEntry();
    if (entry == nullptr)
        return;
    {
        Guard guard(Kalmeno()->dataLock);
        store->Remove(entry);
    }
    UpdateList();
}
