// A closed invoice window gives its memory back to the system, not only to the allocator:
// the resident memory after a 1000-line invoice was opened and closed is where it was before.

#include "tests/editor/EditorRun.h"

#include "invoice/Faktura.h"
#include "tests/support/SampleInvoice.h"

#include <algorithm>

#include <cstdio>
#include <unistd.h>

// The sanitizers' allocators keep freed memory on purpose (to catch its use): there the
// figure says nothing, and the test is left out.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
namespace {

// Resident set size of this process in bytes, as the kernel counts it.
long ResidentBytes() {
    long pages = 0, resident = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr)
        return -1;
    const int read = std::fscanf(statm, "%ld %ld", &pages, &resident);
    std::fclose(statm);
    return read == 2 ? resident * sysconf(_SC_PAGESIZE) : -1;
}

std::string ThousandLineInvoice() {
    Faktura f;
    f.number = KLString("00001/2026");
    f.buyer.name = KLString("Nabywca");
    const char* rates[] = {"23", "8", "zw"};
    for (int i = 0; i < Faktura::MaxLines; ++i)
        f.lines[i] = NewLine(("Towar " + std::to_string(i + 1)).c_str(), "12,50", "szt.",
                             rates[i % 3], "2", "0");
    f.lineCount = Faktura::MaxLines;
    EXPECT_TRUE(f.SaveSelf());
    return f.GetFileName().data;
}

TEST_F(EditorTest, AClosedThousandLineInvoiceGivesItsMemoryBack) {
    Start();
    const std::string path = ThousandLineInvoice();
    // What stays for good once any invoice window has been shown (fonts, the toolkit's
    // tables): a one-line invoice opened and closed first.
    FakturaWnd* small = NewInvoice();
    ASSERT_NE(small, nullptr);
    ASSERT_TRUE(harness::CloseBox(small) && harness::WaitIdle());

    const long before = ResidentBytes();
    ASSERT_GT(before, 0);
    long open = 0;
    for (int round = 0; round < 3; ++round) {
        FakturaWnd* window = OpenArchived(path);
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(window->form->invoice.lineCount, Faktura::MaxLines);
        open = std::max(open, ResidentBytes());
        ASSERT_TRUE(harness::CloseBox(window) && harness::WaitIdle());
        ASSERT_TRUE(InvoiceWindows().empty());
    }
    const long after = ResidentBytes();
    std::printf("resident: %ld kB before, %ld kB open, %ld kB after three closings\n",
                before / 1024, open / 1024, after / 1024);
    // The window takes some 13 MB; kept by the allocator, all of it stayed resident.
    EXPECT_GT(open - before, 8l << 20) << "the window is smaller than this test expects";
    EXPECT_LT(after - before, 2l << 20);
}

} // namespace
#endif
