/*
 * Loads and saves the KSeF settings as a tagged file, and the login token as a separate plain
 * file. Load starts from the constructor's defaults and replaces what the file gives; Save writes
 * the values back under the same tags. SaveToken and LoadToken see to the token file's permissions
 * around the write and the read, and Masked gives the form for showing. Connection turns the
 * chosen environment's address and the time limits into what the KSeF client takes.
 */
#include "ksef/net/KsefUstawienia.h"

#include "core/AtomicFile.h"
#include "core/KLString.h"
#include "data/DataLoader.h"
#include "data/DataSaver.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr unsigned kEnvironment = Tag("SROD");
// In the order of `environment`, so ADR1 holds addresses[1].
constexpr unsigned kAddress[3] = {Tag("ADR0"), Tag("ADR1"), Tag("ADR2")};
constexpr unsigned kMethod = Tag("METO");
constexpr unsigned kCertificate = Tag("CERT");
constexpr unsigned kKey = Tag("KLUC");
constexpr unsigned kOfflineCertificate = Tag("OCRT");
constexpr unsigned kOfflineKey = Tag("OKLU");
constexpr unsigned kCa = Tag("CAFL");
constexpr unsigned kTimeout = Tag("TOUT");
constexpr unsigned kWait = Tag("WAIT");
constexpr unsigned kRetry = Tag("RTRY");

KLString Text(const std::string& text) {
    return KLString(text.c_str(), int(text.size()));
}

// Makes the last folder only: for ".kalmeno/ksef/token" that is ".kalmeno/ksef", and ".kalmeno"
// must exist. A bare file name needs none.
bool MakeFolderOf(const std::string& path, int& error) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return true;
    if (::mkdir(path.substr(0, slash).c_str(), 0700) != 0 && errno != EEXIST) {
        error = errno;
        return false;
    }
    return true;
}

// Takes the text only when it is a positive decimal number to its end: "500" gives 500, while "",
// "0", "-5" and "12x" give the fallback.
long Number(const std::string& text, long fallback) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    return end && *end == '\0' && value > 0 ? value : fallback;
}

} // namespace

KsefUstawienia::KsefUstawienia() {
    for (int i = 0; i < kEnvironments; ++i)
        addresses[i] = kDefaultAddresses[i];
}

// Items absent from the file keep their defaults, and each failure leaves the defaults whole, so a
// half-read file has no effect on the settings.
FileState KsefUstawienia::Load(const std::string& path) {
    *this = KsefUstawienia();
    DataLoader loader;
    if (!loader.Load(Magic, path.c_str()))
        return loader.state;
    if (loader.version != Version)
        return FileState::Damaged;
    KLString text;
    while (loader.position < loader.length) {
        const unsigned tag = loader.GetDword();
        loader.GetString(text);
        if (loader.pastEnd) {
            *this = KsefUstawienia();
            return FileState::Damaged;
        }
        const std::string value(text.data, size_t(text.length));
        if (tag == kEnvironment) {
            // The value indexes kNames and addresses, so anything but one digit from 0 to 2 is
            // refused here.
            if (value.size() != 1 || value[0] < '0' || value[0] > '2') {
                *this = KsefUstawienia();
                return FileState::Damaged;
            }
            environment = value[0] - '0';
        }
        // An empty address does not replace the default.
        for (int i = 0; i < kEnvironments; ++i)
            if (tag == kAddress[i] && !value.empty())
                addresses[i] = value;
        // Any other word means login with the token.
        if (tag == kMethod)
            withCertificate = value == "certyfikat";
        if (tag == kCertificate)
            certificateFile = value;
        if (tag == kKey)
            keyFile = value;
        if (tag == kOfflineCertificate)
            offlineCertificateFile = value;
        if (tag == kOfflineKey)
            offlineKeyFile = value;
        if (tag == kCa)
            caFile = value;
        if (tag == kTimeout)
            timeoutMs = Number(value, timeoutMs);
        if (tag == kWait)
            waitMs = Number(value, waitMs);
        if (tag == kRetry)
            retryFirstMs = Number(value, retryFirstMs);
    }
    return FileState::Loaded;
}

bool KsefUstawienia::Save(const std::string& path, int& error) const {
    DataSaver saver;
    saver.AddString(kEnvironment, Text(std::to_string(environment)));
    for (int i = 0; i < kEnvironments; ++i)
        saver.AddString(kAddress[i], Text(addresses[i]));
    saver.AddString(kMethod, withCertificate ? "certyfikat" : "token");
    saver.AddString(kCertificate, Text(certificateFile));
    saver.AddString(kKey, Text(keyFile));
    if (!offlineCertificateFile.empty() || !offlineKeyFile.empty()) {
        saver.AddString(kOfflineCertificate, Text(offlineCertificateFile));
        saver.AddString(kOfflineKey, Text(offlineKeyFile));
    }
    if (!caFile.empty())
        saver.AddString(kCa, Text(caFile));
    saver.AddString(kTimeout, Text(std::to_string(timeoutMs)));
    saver.AddString(kWait, Text(std::to_string(waitMs)));
    saver.AddString(kRetry, Text(std::to_string(retryFirstMs)));
    std::string bytes;
    if (!saver.SaveToMemory(Magic, Version, bytes)) {
        error = ENOMEM;
        return false;
    }
    // The folder has to exist before the atomic write can put a file in it.
    return MakeFolderOf(path, error) && WriteFileAtomically(path.c_str(), {bytes}, error);
}

bool KsefUstawienia::SaveToken(const std::string& path, const Secret& token, int& error) {
    if (!MakeFolderOf(path, error))
        return false;
    // The atomic write keeps the permissions of the file it replaces: the file is made
    // 0600 first, so the token is never in a file others could read.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error = errno;
        return false;
    }
    // The mode given to open counts only for a new file; one that existed already is narrowed
    // here.
    const bool narrowed = ::fchmod(fd, 0600) == 0;
    // errno is kept now, since close may change it.
    if (!narrowed)
        error = errno;
    ::close(fd);
    return narrowed && WriteFileAtomically(path.c_str(), {token.Reveal()}, error);
}

Result<Secret> KsefUstawienia::LoadToken(const std::string& path) {
    // Each way of having no usable token ends in this same failure, from a missing file to one
    // holding only blanks.
    Failure failure;
    failure.detail = "token: plik nieczytelny";
    failure.message = "Brak tokena KSeF: wpisz go w Ustawieniach (KSeF…).";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return failure;
    struct stat info {};
    // Checked before the buffer is made: only a regular file of at most 16384 bytes is read.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > 16384) {
        ::close(fd);
        return failure;
    }
    if ((info.st_mode & 077) != 0)
        (void)::fchmod(fd, 0600);
    std::string bytes(size_t(info.st_size), '\0');
    size_t got = 0;
    // One read may return less than asked. An interrupted one is repeated; end of file or another
    // error ends the loop with what was read so far.
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += size_t(n);
    }
    ::close(fd);
    bytes.resize(got);
    // A closing newline, as text editors add, must not become part of the token.
    while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r' || bytes.back() == ' '))
        bytes.pop_back();
    Secret token(std::move(bytes));
    if (token.Empty())
        return failure;
    return token;
}

std::string KsefUstawienia::Masked(const Secret& token) {
    const std::string& value = token.Reveal();
    // The last four of so few characters would show half the token or more, so up to eight give
    // dots alone; nine give dots and the last four.
    if (value.size() <= 8)
        return std::string(value.empty() ? "" : "••••••••");
    return "••••••••" + value.substr(value.size() - 4);
}

KsefConnection KsefUstawienia::Connection() const {
    KsefConnection connection;
    connection.baseUrl = Address();
    connection.http.caFile = caFile;
    connection.http.timeoutMs = timeoutMs;
    // Connecting gets at most 15 s of the whole limit: 60000 gives 15000, while 5000 stays 5000.
    connection.http.connectTimeoutMs = std::min(timeoutMs, 15000L);
    connection.pollTotal = std::chrono::milliseconds(waitMs);
    connection.retry.first = std::chrono::milliseconds(retryFirstMs);
    return connection;
}
