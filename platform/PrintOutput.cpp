#include "platform/PrintOutput.h"

#include <cups/cups.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::string Quoted(const std::string& text) {
    return "„" + text + "”";
}

const char* Reason(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
        return "brak uprawnień do zapisu";
    case ENOENT:
    case ENOTDIR:
        return "nie ma takiego katalogu";
    case ENOSPC:
    case EDQUOT:
        return "brak miejsca na dysku";
    case EROFS:
        return "dysk tylko do odczytu";
    case EISDIR:
        return "to jest katalog";
    case ENAMETOOLONG:
        return "za długa nazwa pliku";
    default:
        return "błąd zapisu";
    }
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(size_t(written));
    }
    return true;
}

void SyncDirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string dir =
        slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

std::atomic<unsigned> gTemporaryCounter{0};

} // namespace

std::vector<PrinterInfo> ListPrinters() {
    std::vector<PrinterInfo> printers;
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    for (int i = 0; i < count; ++i) {
        PrinterInfo info;
        info.name = dests[i].name ? dests[i].name : "";
        if (dests[i].instance != nullptr)
            info.name += std::string("/") + dests[i].instance;
        const char* description =
            cupsGetOption("printer-info", dests[i].num_options, dests[i].options);
        info.description = description ? description : "";
        info.isDefault = dests[i].is_default != 0;
        if (!info.name.empty())
            printers.push_back(info);
    }
    cupsFreeDests(count, dests);
    return printers;
}

bool SendToPrinter(const std::string& printer, const std::string& title, const std::string& pdf,
                   int copies, std::string& error) {
    const std::string failed = "Nie udało się wysłać wydruku do drukarki " + Quoted(printer);
    std::string queue = printer;
    std::string instance;
    if (const size_t slash = printer.find('/'); slash != std::string::npos) {
        queue = printer.substr(0, slash);
        instance = printer.substr(slash + 1);
    }
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    cups_dest_t* dest =
        cupsGetDest(queue.c_str(), instance.empty() ? nullptr : instance.c_str(), count, dests);
    if (dest == nullptr) {
        cupsFreeDests(count, dests);
        error = failed + ": nie ma takiej drukarki.";
        return false;
    }

    // The queue's own defaults (an instance's options among them), then the copies asked for.
    cups_option_t* options = nullptr;
    int optionCount = 0;
    for (int i = 0; i < dest->num_options; ++i)
        optionCount =
            cupsAddOption(dest->options[i].name, dest->options[i].value, optionCount, &options);
    cupsFreeDests(count, dests);
    if (copies > 1)
        optionCount =
            cupsAddOption("copies", std::to_string(copies).c_str(), optionCount, &options);

    const int job =
        cupsCreateJob(CUPS_HTTP_DEFAULT, queue.c_str(), title.c_str(), optionCount, options);
    cupsFreeOptions(optionCount, options);
    if (job <= 0) {
        error = failed + ": " + cupsLastErrorString() + ".";
        return false;
    }
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, queue.c_str(), job, title.c_str(), CUPS_FORMAT_PDF,
                          1) != HTTP_STATUS_CONTINUE) {
        error = failed + ": " + cupsLastErrorString() + ".";
        cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.c_str(), job, 0);
        return false;
    }
    bool sent = true;
    constexpr size_t kChunk = 64 * 1024;
    for (size_t at = 0; at < pdf.size() && sent; at += kChunk) {
        const size_t n = std::min(kChunk, pdf.size() - at);
        sent = cupsWriteRequestData(CUPS_HTTP_DEFAULT, pdf.data() + at, n) == HTTP_STATUS_CONTINUE;
    }
    const ipp_status_t finished = cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.c_str());
    if (!sent || finished > IPP_STATUS_OK_CONFLICTING) {
        error = failed + ": " + cupsLastErrorString() + ".";
        cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.c_str(), job, 0);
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
    struct stat old;
    const bool exists = ::stat(path.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        error = failed + ": " + Reason(S_ISDIR(old.st_mode) ? EISDIR : EACCES) + ".";
        return false;
    }

    // A name of its own in the same directory, created new with the usual permissions (the
    // user's umask applies); rewriting a file keeps that file's permissions.
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = path + ".tmp-" + std::to_string(::getpid()) + "-" +
                    std::to_string(gTemporaryCounter.fetch_add(1));
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        error = failed + ": " + Reason(errno) + ".";
        return false;
    }
    if (exists)
        ::fchmod(fd, old.st_mode & 07777);

    bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    int saved = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        error = failed + ": " + Reason(saved) + ".";
        return false;
    }
    SyncDirectoryOf(path);
    return true;
}

} // namespace platform
