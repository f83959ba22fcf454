#pragma once

#include "platform/BLooper.h"

#include <atomic>
#include <string>

class BWindow;

// The application object. Its thread (the one that constructs it) becomes the toolkit thread:
// Run() runs the event loop there and returns once a quit request has closed every window.
// Its own messages (the quit request) are handled on that thread too.
class BApplication : public BLooper {
public:
    // Connects to the display at once, unless `openDisplay` is false: the application then
    // calls OpenDisplay() itself before its first window, and may do work of its own beside
    // it (the program loads its stores meanwhile).
    explicit BApplication(const char* signature, bool openDisplay = true);
    ~BApplication() override;

    // Connects to the display (after the first call, does nothing). On the thread that
    // constructed the application.
    void OpenDisplay();

    virtual void Run();
    virtual void ReadyToRun();
    void DispatchMessage(BMessage* message) override;
    bool QuitRequested() override;
    bool IsLooperThread() const override;

    const char* Signature() const { return fSignature.c_str(); }
    // Windows that have not started closing.
    int32 CountWindows() const;
    BWindow* WindowAt(int32 index) const;

    // The toolkit thread's regular work: requests, own messages, the active window. Own
    // messages wait while the toolkit thread runs a modal loop (RunModal).
    void ServeToolkitThread();
    // True from a quit request the application agreed to until a window refuses it; stays
    // true once every window agreed. Any thread.
    bool IsQuitting() const { return fQuitInProgress.load(); }

private:
    void StartQuit();

    std::string fSignature;
    bool fRunning = false;
    bool fQuitting = false;
    bool fQuitAccepted = false;
    bool fAllAgreed = true;
    int fPendingReplies = 0;
    std::atomic<bool> fQuitInProgress{false};
};

extern BApplication* be_app;
