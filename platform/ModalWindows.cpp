/*
 * Keeps a list of the windows each modal window blocks and tells their native windows to match.
 * Windows are held by token and looked up again at each use, so one that has closed meanwhile is
 * skipped. A pair of modal and blocked window is recorded once, so each Block is answered by at
 * most one Unblock on release.
 */
#include "platform/ModalWindows.h"

#include "platform/BWindow.h"
#include "platform/LooperRegistry.h"
#include "platform/WindowWidget.h"

#include <algorithm>
#include <vector>

namespace platform {

namespace {

struct Blocking {
    int32 modal;
    std::vector<int32> blocked;
};
// In the order the modal windows began blocking; toolkit thread only.
std::vector<Blocking> gBlockings;

// The reference points into gBlockings and holds only until an entry is added or erased.
Blocking& EntryOf(int32 modalToken) {
    for (Blocking& entry : gBlockings)
        if (entry.modal == modalToken)
            return entry;
    gBlockings.push_back(Blocking{modalToken, {}});
    return gBlockings.back();
}

} // namespace

bool IsModalFeel(int feel) {
    return feel == B_MODAL_APP_WINDOW_FEEL || feel == B_MODAL_SUBSET_WINDOW_FEEL ||
           feel == B_MODAL_ALL_WINDOW_FEEL;
}

void BlockFor(int32 modalToken, int32 blockedToken) {
    if (modalToken == blockedToken)
        return;
    WindowWidget* native = WindowWidget::ForToken(blockedToken);
    if (native == nullptr)
        return;
    // Made only once the native window is found, so a failed lookup leaves no empty entry behind.
    Blocking& entry = EntryOf(modalToken);
    if (std::find(entry.blocked.begin(), entry.blocked.end(), blockedToken) != entry.blocked.end())
        return;
    entry.blocked.push_back(blockedToken);
    native->Block();
}

void ModalWindowShown(BWindow* modal) {
    if (!IsModalFeel(modal->Feel()))
        return;
    for (int32 token : LooperRegistry::WindowTokens())
        BlockFor(modal->Token(), token);
}

void ReleaseBlocksOf(int32 modalToken) {
    auto it = std::find_if(gBlockings.begin(), gBlockings.end(),
                           [&](const Blocking& entry) { return entry.modal == modalToken; });
    if (it == gBlockings.end())
        return;
    // A blocked window that has closed meanwhile has no native window left to unblock.
    for (int32 token : it->blocked)
        if (WindowWidget* native = WindowWidget::ForToken(token))
            native->Unblock();
    gBlockings.erase(it);
}

void BringModalWindowToFront() {
    // Goes from the newest entry back; a modal window that is hidden or has no native window gives
    // way to an older one.
    for (auto it = gBlockings.rbegin(); it != gBlockings.rend(); ++it) {
        WindowWidget* native = WindowWidget::ForToken(it->modal);
        if (native != nullptr && native->shown()) {
            native->Owner()->ActivateNative();
            return;
        }
    }
}

} // namespace platform
