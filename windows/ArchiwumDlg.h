#pragma once

#include "platform/BWindow.h"

#include <memory>
#include <vector>

class BCheckBox;
class BListView;
class BTextControl;
class FakturaItem;

// The invoice archive: lists the files of the archive directory, narrows the list by a search
// text ("Szukaj") and opens the selected invoice in a new, locked invoice window ("Otwórz").
//
// The files are read by a search thread of the window's own, so the window answers its close
// box, a new search and the other windows while a search of thousands of files runs; a new
// search replaces the running one, whose results never reach the list.
class ArchiwumDlg : public BWindow {
public:
    // Lists every invoice (Fill with no search text).
    ArchiwumDlg();
    ~ArchiwumDlg() override;

    // Empties the list and starts the search; the list is filled as soon as every file has
    // been read. A null search lists every file.
    void Fill(const char* search);
    void MessageReceived(BMessage* message) override;
    // Opens the selected invoice; false, and nothing done, when no line is selected.
    bool OnOK();

    BTextControl* szukaj;
    BListView* lista;
    BCheckBox* nieZamykaj;

private:
    class Searcher;

    // The list of a finished search, if it is still the one asked for.
    void ShowFound(BMessage* message);
    // Removes every line from the list and frees it (the items belong to the list).
    void EmptyList();
    // "Wyślij niewysłane", and the KSeF thread's answer.
    void SendUnsent();
    void OnKsefDone(BMessage* message);

    std::unique_ptr<Searcher> fSearcher;
    long long fSearch = 0;  // the number of the search whose result the list waits for
    bool fKsefBusy = false; // the KSeF thread is sending for this window
};
