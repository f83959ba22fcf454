#include "core/KalmenoApp.h"

// Command-line arguments are not looked at: everything the program needs is in ./.kalmeno.
int main() {
    KalmenoApp app;
    app.Run();
    return 0;
}
