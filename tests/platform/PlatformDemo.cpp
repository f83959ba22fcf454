// A window showing each control of the platform. Every message it receives is printed on
// standard output, one line each, so that a test driving it through the X server can follow.

#include "platform/BApplication.h"
#include "platform/BBox.h"
#include "platform/BButton.h"
#include "platform/BCheckBox.h"
#include "platform/BListView.h"
#include "platform/BMenu.h"
#include "platform/BMenuBar.h"
#include "platform/BMenuItem.h"
#include "platform/BScrollBar.h"
#include "platform/BScrollView.h"
#include "platform/BStringItem.h"
#include "platform/BTextControl.h"
#include "platform/BWindow.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The controls carry messages with the codes of this enum, and DemoWindow::MessageReceived prints
// a line for each code it knows. The fields go through PrintFieldMessage, which TypingWindow,
// opened from the menu, shares for its own field. main shows the window and stays in app.Run()
// until B_QUIT_REQUESTED reaches the application, posted either by the kMenuClose case or by
// QuitRequested. Output is flushed after it is printed, since stdout is usually block buffered on
// a pipe and a waiting reader would see nothing.
enum : uint32 {
    kCommit = 1,
    kModified,
    kButton,
    kCheck,
    kSelect,
    kMenuHello,
    kMenuClose,
    kRowCommit,
    kMenuNewWindow,
};

// Prints what a text control sent: "modified NAME TEXT" or "commit NAME TEXT".
void PrintFieldMessage(const BMessage* message) {
    void* source = nullptr;
    message->FindPointer("source", &source);
    // The cast is unchecked, so pass only messages whose "source" is a BTextControl.
    auto* field = static_cast<BTextControl*>(source);
    // Every code other than kModified prints as "commit", kRowCommit included; the field's name
    // tells which one sent it.
    std::printf("%s %s %s\n", message->what == kModified ? "modified" : "commit", field->Name(),
                field->Text());
    std::fflush(stdout);
}

// A window opened from the menu, its field focused before it is shown: keys typed as soon
// as it is on screen go into the field.
class TypingWindow : public BWindow {
public:
    // The number staggers the windows by 40 pixels each way and keeps titles and field names
    // distinct: number 1 gives the frame (140, 160, 460, 220), "Nowe okno 1" and "nowe1".
    explicit TypingWindow(int number)
        : BWindow(BRect(100 + 40 * number, 120 + 40 * number, 420 + 40 * number, 180 + 40 * number),
                  ("Nowe okno " + std::to_string(number)).c_str(), B_TITLED_WINDOW, 0) {
        auto* field =
            new BTextControl(BRect(10, 10, 310, 30), ("nowe" + std::to_string(number)).c_str(),
                             "Tekst:", "", new BMessage(kCommit));
        field->SetModificationMessage(new BMessage(kModified));
        AddChild(field);
        // Focus belongs to a window, so this has to follow AddChild.
        field->MakeFocus(true);
    }
    void MessageReceived(BMessage* message) override {
        if (message->what == kCommit || message->what == kModified)
            PrintFieldMessage(message);
        else
            BWindow::MessageReceived(message);
    }
    void WindowActivated(bool active) override {
        // The title in front tells this line from the bare "activated" of DemoWindow.
        std::printf("%s activated %d\n", Title().c_str(), active ? 1 : 0);
        std::fflush(stdout);
    }
};

class DrawingView : public BView {
public:
    explicit DrawingView(BRect frame)
        : BView(frame, "rysunek", B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW) {}
    void Draw(BRect) override {
        // Colour and font size persist between calls, and the last Draw left black and size 10, so
        // both are set afresh here.
        SetHighColor(200, 0, 0);
        SetFontSize(15);
        MovePenTo(5, 20);
        DrawString("Kalmeno ");
        SetFontSize(10);
        // DrawString leaves the pen at the end of its text, so this smaller text continues on the
        // same baseline.
        DrawString("zażółć gęślą jaźń");
        SetHighColor(0, 0, 0);
        StrokeLine(BPoint(5, 25), BPoint(200, 25));
    }
};

class DemoWindow : public BWindow {
public:
    DemoWindow() : BWindow(BRect(50, 50, 650, 530), "Kalmeno demo", B_DOCUMENT_WINDOW, 0) {
        auto* bar = new BMenuBar(BRect(0, 0, 600, 18), "MenuBar");
        auto* file = new BMenu("Plik");
        file->AddItem(new BMenuItem("Witaj", new BMessage(kMenuHello)));
        file->AddItem(new BMenuItem("Zamknij", new BMessage(kMenuClose), 'W'));
        file->AddItem(new BMenuItem("Nowe okno", new BMessage(kMenuNewWindow), 'N'));
        bar->AddItem(file);
        AddChild(bar);

        // Edges are inclusive: the menu bar takes rows 0 to 18, so the background starts at 19.
        auto* background =
            new BView(BRect(0, 19, 600, 480), "widoczek", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
        background->SetViewColor(210, 210, 210);
        AddChild(background);

        auto* field = new BTextControl(BRect(10, 10, 290, 30), "pole", "Nazwa towaru:", "",
                                       new BMessage(kCommit));
        field->SetModificationMessage(new BMessage(kModified));
        background->AddChild(field);
        // No modification message is set here, so unlike "pole" this field reports commits only.
        auto* second = new BTextControl(BRect(10, 35, 290, 55), "drugie", "Miasto:", "",
                                        new BMessage(kCommit));
        background->AddChild(second);
        background->AddChild(
            new BButton(BRect(10, 60, 120, 80), "przycisk", "Zapisz", new BMessage(kButton)));
        background->AddChild(new BCheckBox(BRect(130, 60, 400, 80), "wybor",
                                           "Używaj bazy kodów pocztowych", new BMessage(kCheck)));
        auto* box = new BBox(BRect(300, 5, 590, 90), "box");
        box->SetLabel("Dane firmy:");
        box->AddChild(new BTextControl(BRect(10, 20, 280, 40), "bank", "Bank :", "PKO BP",
                                       new BMessage(kCommit)));
        background->AddChild(box);
        background->AddChild(new DrawingView(BRect(10, 95, 290, 130)));

        list = new BListView(BRect(10, 140, 270, 300), "lista");
        list->SetSelectionMessage(new BMessage(kSelect));
        for (const char* name :
             {"Łopata", "Grabie", "Śrubokręt", "Młotek", "Wiertarka", "Piła", "Cęgi", "Klucz",
              "Dłuto", "Poziomica", "Taśma", "Kielnia", "Pędzel", "Wałek"})
            list->AddItem(new BStringItem(name));
        background->AddChild(new BScrollView("scroll_list", list,
                                             B_FOLLOW_LEFT | B_FOLLOW_TOP_BOTTOM, 0, false, true));

        // A form of rows of fields in a scroll view, like the invoice form.
        auto* form = new BView(BRect(0, 0, 280, 150), "formularz", B_FOLLOW_ALL_SIDES, B_WILL_DRAW);
        for (int row = 0; row < 30; ++row) {
            // A height of 22 covers 23 pixel rows, so rows at a pitch of 23 touch without
            // overlapping: row 0 spans 0 to 22, row 1 spans 23 to 45.
            auto* rowView = new BView(BRect(0, 23 * row, 560, 23 * row + 22), "wiersz",
                                      B_FOLLOW_NONE, B_WILL_DRAW);
            rowView->SetViewColor(230, 230, 230);
            for (int col = 0; col < 4; ++col) {
                // Row 3, column 2 is named "w3k2", which is how the printed line identifies the
                // field.
                std::string name = "w" + std::to_string(row) + "k" + std::to_string(col);
                rowView->AddChild(new BTextControl(BRect(140 * col, 1, 140 * col + 135, 21),
                                                   name.c_str(), nullptr, "",
                                                   new BMessage(kRowCommit)));
            }
            form->AddChild(rowView);
        }
        // The scroll view takes its own frame from its target, so the form must be in place before
        // it is wrapped.
        form->MoveTo(300, 140);
        auto* formScroll = new BScrollView("sv", form, B_FOLLOW_ALL_SIDES, 0, true, true);
        background->AddChild(formScroll);
        // 30 rows of 23 make 690, less the 150 visible, so the bar ends at 540. A small step is
        // one row, a large one a page.
        formScroll->ScrollBar(B_VERTICAL)->SetRange(0, 30 * 23 - 150);
        formScroll->ScrollBar(B_VERTICAL)->SetSteps(23, 150);
        // Rows are 560 wide and the form 280, so half of each row is reached by scrolling
        // sideways, up to 280.
        formScroll->ScrollBar(B_HORIZONTAL)->SetRange(0, 560 - 280);
        formScroll->ScrollBar(B_HORIZONTAL)->SetSteps(20, 280);
    }

    void MessageReceived(BMessage* message) override {
        void* source = nullptr;
        message->FindPointer("source", &source);
        switch (message->what) {
        case kCommit:
        case kModified:
        case kRowCommit:
            PrintFieldMessage(message);
            break;
        // The counter is raised first, so the first window is number 1. The pointer is not kept
        // because a window frees itself.
        case kMenuNewWindow:
            (new TypingWindow(++fOpened))->Show();
            std::printf("opened %d\n", fOpened);
            break;
        case kButton:
            std::printf("button\n");
            break;
        case kCheck:
            // The cast relies on kCheck being given to the check box alone.
            std::printf("check %d\n", int(static_cast<BCheckBox*>(source)->Value()));
            break;
        case kSelect: {
            int32 index = -1;
            message->FindInt32("index", &index);
            std::printf("select %d\n", int(index));
            break;
        }
        case kMenuHello:
            std::printf("menu Witaj\n");
            break;
        case kMenuClose:
            std::printf("menu Zamknij\n");
            std::fflush(stdout);
            // Quit() frees this window, so the post comes before it and no member may be used
            // after it. The early return also skips the shared flush below, hence the separate one
            // above.
            be_app->PostMessage(B_QUIT_REQUESTED);
            Quit();
            return;
        default:
            break;
        }
        std::fflush(stdout);
    }

    void WindowActivated(bool active) override {
        std::printf("activated %d\n", active ? 1 : 0);
        std::fflush(stdout);
    }

    // A list view does not own its items.
    ~DemoWindow() override {
        // This body runs before the BWindow destructor, while the list view still exists to be
        // asked for its items.
        for (int32 i = list->CountItems() - 1; i >= 0; --i)
            delete list->ItemAt(i);
    }

    // Posting to the application makes closing this window end the whole program; a TypingWindow
    // has no such override.
    bool QuitRequested() override {
        std::printf("quit requested\n");
        std::fflush(stdout);
        be_app->PostMessage(B_QUIT_REQUESTED);
        return true;
    }

private:
    BListView* list = nullptr;
    // Number of the latest TypingWindow; it only grows, so closing one does not free its number.
    int fOpened = 0;
};

} // namespace

int main() {
    // The application object must exist before any window is created, and be_app refers to it.
    BApplication app("application/x-vnd.kalmeno-demo");
    (new DemoWindow())->Show();
    app.Run();
    // Printed only once Run() has returned, so it marks an orderly end of the message loop.
    std::printf("end\n");
    std::fflush(stdout);
    return 0;
}
