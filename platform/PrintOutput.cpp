/*
 * Delivers a finished PDF to a CUPS queue or to a file, and lists the queues to choose from. CUPS
 * is reached through the CupsLibrary object, which may be unavailable, so both printer functions
 * check for it first. The name that ListPrinters builds is the one SendToPrinter takes apart
 * again. Sending and writing report failure as a Polish message in the error argument; a failed
 * listing is simply empty.
 */
#include "platform/PrintOutput.h"

#include "core/AtomicFile.h"
#include "platform/CupsLibrary.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <sys/stat.h>

namespace platform {

namespace {

std::string Quoted(const std::string& text) {
    return "„" + text + "”";
}

} // namespace

std::vector<PrinterInfo> ListPrinters() {
    std::vector<PrinterInfo> printers;
    const CupsLibrary* cups = CupsLibrary::Get();
    if (!cups)
        return printers;
    cups_dest_t* dests = nullptr;
    const int count = cups->GetDests2(CUPS_HTTP_DEFAULT, &dests);
    for (int i = 0; i < count; ++i) {
        PrinterInfo info;
        info.name = dests[i].name ? dests[i].name : "";
        // An instance is a named set of options for a queue: queue "Biuro" with instance "duplex"
        // is listed as "Biuro/duplex".
        if (dests[i].instance != nullptr)
            info.name += std::string("/") + dests[i].instance;
        const char* description =
            cups->GetOption("printer-info", dests[i].num_options, dests[i].options);
        info.description = description ? description : "";
        info.isDefault = dests[i].is_default != 0;
        if (!info.name.empty())
            printers.push_back(info);
    }
    cups->FreeDests(count, dests);
    return printers;
}

bool SendToPrinter(const std::string& printer, const std::string& title, const std::string& pdf,
                   int copies, std::string& error) {
    const std::string failed = "Nie udało się wysłać wydruku do drukarki " + Quoted(printer);
    std::string queue = printer;
    std::string instance;
    // CUPS allows no slash in a queue name, so the first one marks where the instance begins.
    if (const size_t slash = printer.find('/'); slash != std::string::npos) {
        queue = printer.substr(0, slash);
        instance = printer.substr(slash + 1);
    }
    const CupsLibrary* cups = CupsLibrary::Get();
    if (!cups) {
        error = failed + ": nie można wczytać biblioteki CUPS (libcups.so.2).";
        return false;
    }
    cups_dest_t* dests = nullptr;
    const int count = cups->GetDests2(CUPS_HTTP_DEFAULT, &dests);
    cups_dest_t* dest =
        cups->GetDest(queue.c_str(), instance.empty() ? nullptr : instance.c_str(), count, dests);
    if (dest == nullptr) {
        cups->FreeDests(count, dests);
        error = failed + ": nie ma takiej drukarki.";
        return false;
    }

    // The queue's own defaults (an instance's options among them), then the copies asked for.
    cups_option_t* options = nullptr;
    int optionCount = 0;
    for (int i = 0; i < dest->num_options; ++i)
        optionCount =
            cups->AddOption(dest->options[i].name, dest->options[i].value, optionCount, &options);
    // The destination found above points into this array and must not be used from here on; the
    // options were copied out first.
    cups->FreeDests(count, dests);
    // Adding an option replaces one of the same name, so a count of 2 or more overrides a value
    // among the queue's defaults.
    if (copies > 1)
        optionCount =
            cups->AddOption("copies", std::to_string(copies).c_str(), optionCount, &options);

    const int job =
        cups->CreateJob(CUPS_HTTP_DEFAULT, queue.c_str(), title.c_str(), optionCount, options);
    cups->FreeOptions(optionCount, options);
    // CUPS job numbers are positive; 0 means that no job was created, so there is nothing to
    // cancel yet.
    if (job <= 0) {
        error = failed + ": " + cups->LastErrorString() + ".";
        return false;
    }
    if (cups->StartDocument(CUPS_HTTP_DEFAULT, queue.c_str(), job, title.c_str(), CUPS_FORMAT_PDF,
                            1) != HTTP_STATUS_CONTINUE) {
        error = failed + ": " + cups->LastErrorString() + ".";
        // The job already exists in the queue, so every failure from here on has to cancel it.
        cups->CancelJob2(CUPS_HTTP_DEFAULT, queue.c_str(), job, 0);
        return false;
    }
    bool sent = true;
    constexpr size_t kChunk = 64 * 1024;
    // A document of 150,000 bytes goes out as 65,536, 65,536 and 18,928; an empty one sends no
    // data, and the first refused chunk ends the loop.
    for (size_t at = 0; at < pdf.size() && sent; at += kChunk) {
        const size_t n = std::min(kChunk, pdf.size() - at);
        sent =
            cups->WriteRequestData(CUPS_HTTP_DEFAULT, pdf.data() + at, n) == HTTP_STATUS_CONTINUE;
    }
    // Called after a failed write too, to end the open request. Statuses up to
    // IPP_STATUS_OK_CONFLICTING are the successful ones.
    const ipp_status_t finished = cups->FinishDocument(CUPS_HTTP_DEFAULT, queue.c_str());
    if (!sent || finished > IPP_STATUS_OK_CONFLICTING) {
        error = failed + ": " + cups->LastErrorString() + ".";
        cups->CancelJob2(CUPS_HTTP_DEFAULT, queue.c_str(), job, 0);
        return false;
    }
    return true;
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string& error) {
    const std::string failed = "Nie można zapisać pliku " + Quoted(path);
    if (path.empty() || path.back() == '/') {
        error = "Nie podano nazwy pliku.";
        return false;
    }
    int saved = 0;
    // The leading colons choose the global function; the bare name would find this one. The error
    // number left in `saved` supplies the reason below.
    if (::WriteFileAtomically(path.c_str(), {bytes}, saved))
        return true;
    error = failed + ": " + WriteFailureReason(saved) + ".";
    return false;
}

} // namespace platform
