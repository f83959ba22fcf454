#pragma once

#include "core/KLString.h"
#include "platform/BWindow.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class BListItem;
class BListView;
class BTextControl;
class DataBase;
class DatabaseEntry;
class MyItem;

// Browses and maintains one store: lists its entries sorted by their display text, filters
// them by a search phrase, adds, edits and removes entries and hands the selected one to the
// current invoice window. It knows nothing of the kind of entry: every kind-specific step is
// the entry's own (its name, its search, its defaults, its dialog) or the store's.
//
// The list is rebuilt whenever the window becomes active and at every keystroke in the search
// field. So that a keystroke stays quick in a store of a hundred thousand entries, the browser
// keeps every entry's row, already in list order; a keystroke then only filters those rows.
// The rows are made again from the entries (their names taken anew) when the window becomes
// active, when the store's entries are no longer the ones the rows were made from, and when an
// edit dialog has written an entry back since.
class DataBaseWindow : public BWindow {
public:
    explicit DataBaseWindow(DataBase* store);
    ~DataBaseWindow() override;

    void MessageReceived(BMessage* message) override;
    bool QuitRequested() override;
    void WindowActivated(bool active) override;

    void UpdateList();
    void DoFaktury();
    void OnEdit();
    // Asks "Usunąć „…”?"; the entry goes only on "Usuń".
    void OnRemove();
    void OnRemoveAnswered(BMessage* message);

    // Called by an edit dialog, under the data lock, after it wrote an entry back: every
    // browser takes the names anew at its next rebuild.
    static void EntryEdited();

    BListView* list;
    KLString searchText;
    DataBase* store;
    BTextControl* searchField;

private:
    // Threads that name, order and search the rows in parts side by side.
    class Workers;

    // The workers, started at the first store large enough to share out.
    Workers* Helpers();
    // The entry of the selected row, or null.
    DatabaseEntry* SelectedEntry() const;
    // The list rebuilt; with `takeNames` the rows are made anew from the entries in any case.
    void Rebuild(bool takeNames);
    // Under the data lock: whether the rows still stand for the store's entries.
    bool RowsCurrent() const;
    // Under the data lock: every entry's row, made from its name, in list order.
    void MakeRows();
    // Under the data lock: the rows that the search text lets through, in list order, and
    // the row in `shown` of the entry `selected` (-1 when it is not among them).
    void Filter(DatabaseEntry* selected, std::vector<BListItem*>& shown, int32& selectedRow);

    // Every entry's row and its entry, in store order (rows owned). The search runs over the
    // entries in this order, mostly the order they were loaded into memory in.
    std::vector<std::unique_ptr<MyItem>> made;
    std::vector<DatabaseEntry*> madeEntries;
    // Positions in `made`, in list order (by text, equal texts in store order).
    std::vector<uint32_t> rowOrder;
    // Rows of an earlier making that the list may still show; freed once it no longer does.
    std::vector<std::unique_ptr<MyItem>> retired;
    // The store's entries, slot by slot, as the rows were made from them.
    std::vector<DatabaseEntry*> madeFrom;
    unsigned madeAtEdit = 0;
    // The last filtering: its search text and the positions in `made` it let through, in
    // store order (all of them when `matchedAll`).
    std::string filteredBy;
    std::vector<uint32_t> matched;
    bool matchedAll = true;
    bool filtered = false;
    std::unique_ptr<Workers> workers;
};
