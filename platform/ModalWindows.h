#pragma once

#include "core/Types.h"

class BWindow;

// Which windows a modal window blocks, kept on the toolkit thread. A modal window blocks
// the window that waits for it (RunModal) and, with a modal feel, every other window open
// when it is shown; hiding or closing it gives them their input back.
namespace platform {

// Toolkit thread, under the lock.
void BlockFor(int32 modalToken, int32 blockedToken);
void ModalWindowShown(BWindow* modal);
void ReleaseBlocksOf(int32 modalToken);
// Activates the modal window shown last that still blocks something.
void BringModalWindowToFront();
// True for the feels that block other windows while shown.
bool IsModalFeel(int feel);

} // namespace platform
