/*
 * Shows a two-row paper list with two buttons and turns the selected row into a paper name. The
 * buttons' messages arrive in MessageReceived, which closes the dialog for both, but writes the
 * caller's answer only for kOk. The row number ties everything together: the names, the texts and
 * the items share one order.
 */
#include "platform/PrintPageDialog.h"

#include "platform/BButton.h"
#include "platform/BListView.h"
#include "platform/BMessage.h"
#include "platform/BStringItem.h"
#include "platform/PrintLabelView.h"
#include "platform/PrintSettings.h"

#include <cstring>

namespace {

constexpr uint32 kOk = MakeCode('P', 'p', 'O', 'K');
constexpr uint32 kCancel = MakeCode('P', 'p', 'C', 'N');

const char* const kPaperNames[] = {platform::print::kA4, platform::print::kLetter};
const char* const kPaperTexts[] = {"A4 (210 × 297 mm)", "Letter (216 × 279 mm)"};

} // namespace

PrintPageDialog::PrintPageDialog(const char* paper, Answer* answer)
    : BWindow(BRect(340, 260, 640, 420), "Ustawienia strony", B_MODAL_WINDOW_LOOK,
              B_NORMAL_WINDOW_FEEL, B_NOT_RESIZABLE | B_NOT_ZOOMABLE | B_NOT_MINIMIZABLE),
      fAnswer(answer) {
    BView* widoczek = new BView(Bounds(), "widoczek", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
    widoczek->SetViewColor(210, 210, 210);
    AddChild(widoczek);

    widoczek->AddChild(new PrintLabelView(BRect(10, 8, 290, 24), "PaperLabel", "Papier:"));
    fPapers = new BListView(BRect(10, 28, 290, 90), "Paper");
    widoczek->AddChild(fPapers);
    // A null or unknown paper leaves the first row, A4, selected.
    int chosen = 0;
    for (int i = 0; i < 2; ++i) {
        fItems[i] = new BStringItem(kPaperTexts[i]);
        fPapers->AddItem(fItems[i]);
        if (paper != nullptr && std::strcmp(paper, kPaperNames[i]) == 0)
            chosen = i;
    }
    fPapers->Select(chosen);

    widoczek->AddChild(
        new BButton(BRect(110, 120, 190, 145), "Cancel", "Anuluj", new BMessage(kCancel)));
    widoczek->AddChild(new BButton(BRect(200, 120, 290, 145), "OK", "OK", new BMessage(kOk)));
}

PrintPageDialog::~PrintPageDialog() {
    // The list does not own its items.
    fPapers->MakeEmpty();
    // Deleted only after the list has let go of them, so it never holds a dangling pointer.
    for (BStringItem* item : fItems)
        delete item;
}

void PrintPageDialog::MessageReceived(BMessage* message) {
    switch (message->what) {
    case kOk: {
        const int32 chosen = fPapers->CurrentSelection();
        // Any selection but row 1, a missing one included, gives A4.
        fAnswer->paper = kPaperNames[chosen == 1 ? 1 : 0];
        fAnswer->accepted = true;
        // The answer is filled in before quitting, because the caller may read it as soon as the
        // dialog has closed.
        Quit();
        break;
    }
    case kCancel:
        Quit();
        break;
    default:
        BWindow::MessageReceived(message);
    }
}
