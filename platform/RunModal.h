#pragma once

class BWindow;

namespace platform {

// Shows the dialog (a window not shown yet) and returns once it has closed and freed itself.
// The dialog usually writes its answer into something the caller owns before it quits.
//
// From a window's thread: that window is blocked meanwhile (its messages wait, its native
// window takes no input) and counts as idle for tests. From the toolkit thread (also before
// BApplication::Run(), e.g. from the application object's constructor): a nested event loop
// runs until the dialog has closed; the application's own messages wait. From any other
// thread: the thread simply waits.
//
// Returns false when the application started quitting meanwhile (the dialog was closed by
// the quit, or answered just as it began) or when there is no application; true otherwise.
// The dialog is shown in any case but the last, where it is deleted unshown.
bool RunModal(BWindow* dialog);

} // namespace platform
