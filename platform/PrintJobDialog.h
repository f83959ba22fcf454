#pragma once

#include "platform/BWindow.h"
#include "platform/PrintOutput.h"

#include <string>
#include <vector>

class BListView;
class BStringItem;
class BTextControl;
class PrintLabelView;

// The job dialog, "Drukowanie": every CUPS printer (the default one chosen) and, last, "Plik
// PDF" with its file name, and the number of copies. Without a scheduler or a printer only
// "Plik PDF" is offered and the dialog says that no printer was found. "Drukuj" writes the
// choice into the caller's answer and closes (onto a file that is there only when the user
// answers "Zastąpić?" with "Zastąp"; else the dialog stays); "Anuluj" and the close box close with
// the answer untouched. Shown with platform::RunModal, it blocks the window that prints and no
// other: another invoice window may print at the same time.
class PrintJobDialog : public BWindow {
public:
    struct Answer {
        bool accepted = false;
        std::string printer; // empty: the PDF file
        std::string file;
        int copies = 1;
    };

    // `printer` is the destination chosen last ("" for the file, or none yet), `file` the
    // file name to offer. The answer must outlive the dialog.
    PrintJobDialog(const std::vector<platform::PrinterInfo>& printers, const char* printer,
                   const char* file, int copies, Answer* answer);
    ~PrintJobDialog() override;

    void MessageReceived(BMessage* message) override;

    // The copies typed, held to 1 .. 999; anything that is not a number gives 1.
    static int ParseCopies(const char* text);
    // "~/" at the front stands for the home directory.
    static std::string ExpandHome(const std::string& path);

private:
    void ShowChoice();

    Answer* fAnswer;
    std::string fOffered;            // the file offered at first
    std::vector<std::string> fNames; // per list row; the last row is the file
    std::vector<BStringItem*> fItems;
    BListView* fDestinations;
    BTextControl* fFile;
    BTextControl* fCopies;
};
