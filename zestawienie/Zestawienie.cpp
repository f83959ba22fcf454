/*
 * Reads the invoices and corrections of an archive folder and builds the sales register of a
 * period: an entry per document, the sums per rate and the overall total. Zestawienie::Zbierz
 * lists the file names, then lets several threads take them in batches, each filling its own
 * vector through ReadInvoice or ReadCorrection. After the threads are joined, the calling thread
 * merges the entries, sorts them and adds up those that count. A file that cannot be loaded
 * becomes an entry too, unless a readable date puts it outside the period.
 */
#include "zestawienie/Zestawienie.h"

#include "data/Nip.h"
#include "invoice/ArchiwumSearch.h"
#include "invoice/Faktura.h"
#include "invoice/Korekta.h"
#include "ksef/net/KsefStan.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

constexpr size_t Batch = 32;

bool HasForm(const char* name, const char* prefix, const char* suffix) {
    const size_t n = std::strlen(name);
    // The lengths 5 and 4 are those of the prefixes and suffixes passed in below; more than 9
    // characters leaves at least one between them and keeps name + n - 4 inside the name.
    return n > 9 && std::strncmp(name, prefix, 5) == 0 && std::strcmp(name + n - 4, suffix) == 0;
}

bool IsInvoiceFileName(const char* name) {
    return HasForm(name, "fvat_", ".fvt");
}

bool IsCorrectionFileName(const char* name) {
    return HasForm(name, "fkor_", ".fkr");
}

// A correction holds two whole invoices: twice an invoice's largest body, and room for its own.
constexpr size_t MaxCorrectionFile = 2 * size_t(Faktura::MaxFileBody) + (1u << 20);

// The whole of the file `name` in `directory`, when it is a regular file of a size a
// correction may have; never waits on a pipe or a device.
bool ReadWhole(int directory, const char* name, std::vector<unsigned char>& bytes) {
    const int fd = ::openat(directory, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat info;
    // Checked on the opened descriptor, so it is the same file that is read, and before the
    // resize, so an oversized file takes no memory.
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0 &&
              size_t(info.st_size) <= MaxCorrectionFile;
    if (ok) {
        bytes.resize(size_t(info.st_size));
        size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            // An interrupted read is repeated and a short one continued; the end of the file or an
            // error before the expected size makes the result false.
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += size_t(n);
        }
        ok = got == bytes.size();
    }
    ::close(fd);
    return ok;
}

std::string Text(const KLString& text) {
    return text.data ? std::string(text.data, size_t(text.length)) : std::string();
}

// "00012/2026" and "KOR/00012/2026" as (2026, 12): the year after the last "/", the sequence
// the digits just before it; numbers of another shape sort after, by their text.
struct NumberKey {
    bool numeric = false;
    long year = 0;
    long sequence = 0;
};

NumberKey KeyOf(const std::string& number) {
    NumberKey key;
    const size_t slash = number.rfind('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 >= number.size())
        return key;
    const std::string yearText = number.substr(slash + 1);
    // At most nine digits here and in the sequence, which fit even a 32-bit long, so atol cannot
    // overflow.
    if (yearText.find_first_not_of("0123456789") != std::string::npos || yearText.size() > 9)
        return key;
    // Walks back over the digits before the slash: in "KOR/00012/2026" from index 9 to 4, which
    // gives "00012" and the key (2026, 12).
    size_t start = slash;
    while (start > 0 && std::isdigit(static_cast<unsigned char>(number[start - 1])))
        --start;
    if (start == slash || slash - start > 9)
        return key;
    return {true, std::atol(yearText.c_str()),
            std::atol(number.substr(start, slash - start).c_str())};
}

// Compares numbers as numbers, so "9/2026" comes before "10/2026". The last resort is the file
// name, unique in a folder, so the order does not depend on which thread read what.
bool NumberOrder(const PozycjaZestawienia& a, const PozycjaZestawienia& b) {
    // Invoices, then corrections, then the files that could not be read, by their names.
    if (a.rodzaj != b.rodzaj)
        return int(a.rodzaj) < int(b.rodzaj);
    if (a.rodzaj == PozycjaZestawienia::Rodzaj::Nieczytelna)
        return a.plik < b.plik;
    const NumberKey ka = KeyOf(a.numer), kb = KeyOf(b.numer);
    if (ka.numeric != kb.numeric)
        return ka.numeric;
    if (ka.numeric && (ka.year != kb.year || ka.sequence != kb.sequence))
        return ka.year != kb.year ? ka.year < kb.year : ka.sequence < kb.sequence;
    if (a.numer != b.numer)
        return a.numer < b.numer;
    return a.plik < b.plik;
}

void AddTo(std::vector<KwotyStawki>& sums, const KwotyStawki& amounts) {
    // Rates match by their exact text: "8" and "8.0" would be summed apart.
    for (KwotyStawki& sum : sums)
        if (sum.stawka == amounts.stawka) {
            sum.Dodaj(amounts);
            return;
        }
    sums.push_back(amounts);
}

// The accountant books the buyer by the NIP's ten digits; a text that holds no readable NIP (a
// private person, a foreign number) is shown as it was typed.
std::string BuyerNip(const KLString& identification) {
    const nip::Reading reading = nip::Read(Text(identification));
    return reading.state == nip::State::Valid ? reading.digits : Text(identification);
}

// What one archive file gives the register; `keep` false when it lies outside the period.
struct Read {
    bool keep = false;
    PozycjaZestawienia pozycja;
};

// The KSeF number of the invoice in the archive file `name`, from the KSeF state kept beside
// the archive (".kalmeno/ksef/<name>.ksef"), or nothing while KSeF has not given one.
std::string KsefNumber(const std::string& ksefDir, const char* name) {
    if (ksefDir.empty())
        return {};
    std::string path = ksefDir + "/" + name;
    // The names passed in end in ".fvt", so the last four characters are the extension:
    // "fvat_1.fvt" becomes "fvat_1.ksef".
    path.replace(path.size() - 4, 4, ".ksef");
    KsefStan stan;
    if (stan.Load(path) != FileState::Loaded || stan.state != KsefStanFaktury::Przyjeta)
        return {};
    return stan.ksefNumber;
}

Read ReadInvoice(int dirFd, const char* name, const Okres& okres, bool bySaleDate,
                 const std::string& ksefDir, std::vector<unsigned char>& bytes) {
    Read result;
    PozycjaZestawienia& p = result.pozycja;
    p.plik = name;
    size_t size = 0;
    auto invoice = std::make_unique<Faktura>();
    const bool loaded = Faktura::ReadFileBytes(dirFd, name, bytes, size) &&
                        invoice->LoadFromData(bytes.data(), size);
    const KLString& dateText = bySaleDate ? invoice->saleDate : invoice->issueDate;
    Dzien date;
    const bool dated = CzytajDate(dateText.data, date);
    // The period is tested before `loaded`: a document is dropped just when its date can be read
    // and lies outside. One with no readable date is kept, so that it appears in the register with
    // its problem instead of vanishing.
    if (dated && !okres.Obejmuje(date))
        return result;
    result.keep = true;
    p.numerKsef = KsefNumber(ksefDir, name);
    p.numer = Text(invoice->number);
    p.dataWystawienia = Text(invoice->issueDate);
    p.dataSprzedazy = Text(invoice->saleDate);
    p.nabywca = Text(invoice->buyer.name);
    // The accountant books the buyer by the NIP's ten digits; a text that holds no readable
    // NIP (a private person, a foreign number) is shown as it was typed.
    const nip::Reading buyerNip = nip::Read(Text(invoice->buyer.idNumber));
    p.nipNabywcy =
        buyerNip.state == nip::State::Valid ? buyerNip.digits : Text(invoice->buyer.idNumber);
    if (!loaded) {
        p.rodzaj = PozycjaZestawienia::Rodzaj::Nieczytelna;
        p.problem = "plik uszkodzony";
        return result;
    }
    // The figures are the invoice's own: computed as the form and the printout compute them.
    invoice->Calculate(true);
    for (int i = 0; i < invoice->vatSumCount && i < Faktura::MaxVatSums; ++i) {
        const Suma* sum = invoice->vatSums[i];
        if (sum)
            p.stawki.push_back({Text(sum->rate), sum->net, sum->vatAmount, sum->gross});
    }
    // The rates of one document in the register's order, as its totals list them.
    std::stable_sort(
        p.stawki.begin(), p.stawki.end(),
        [](const KwotyStawki& a, const KwotyStawki& b) { return StawkaPrzed(a.stawka, b.stawka); });
    // The total carries an empty rate and comes from the document's own totals, not from adding up
    // its rates.
    p.razem = {std::string(), invoice->totals.net, invoice->totals.vatAmount,
               invoice->totals.gross};
    // The document was read, so it keeps its kind and figures; the problem text quotes the date
    // that could not be understood.
    if (!dated)
        p.problem = std::string(bySaleDate ? "nieczytelna data sprzedaży"
                                           : "nieczytelna data wystawienia") +
                    " „" + Text(dateText) + "”";
    return result;
}

std::vector<KwotyStawki> Differences(const Korekta& k) {
    std::vector<KwotyStawki> rates;
    for (const Korekta::Roznica& d : k.differences)
        rates.push_back({Text(d.rate), d.roznica.net, d.roznica.vatAmount, d.roznica.gross});
    return rates;
}

// Goes the way of ReadInvoice, but a correction enters with its differences, not with whole
// amounts; the sale date and the buyer come from `po`, while the issue date is the correction's
// own. No KSeF number is looked up.
Read ReadCorrection(int dirFd, const char* name, const Okres& okres, bool bySaleDate,
                    std::vector<unsigned char>& bytes) {
    Read result;
    PozycjaZestawienia& p = result.pozycja;
    p.plik = name;
    p.rodzaj = PozycjaZestawienia::Rodzaj::Korekta;
    auto k = std::make_unique<Korekta>();
    const bool loaded =
        ReadWhole(dirFd, name, bytes) && k->LoadFromData(bytes.data(), bytes.size());
    const KLString& dateText = bySaleDate ? k->po.saleDate : k->issueDate;
    Dzien date;
    const bool dated = CzytajDate(dateText.data, date);
    if (dated && !okres.Obejmuje(date))
        return result;
    result.keep = true;
    p.numer = Text(k->number);
    p.dataWystawienia = Text(k->issueDate);
    p.dataSprzedazy = Text(k->po.saleDate);
    p.nabywca = Text(k->po.buyer.name);
    p.nipNabywcy = BuyerNip(k->po.buyer.idNumber);
    p.korygowana = Text(k->originalNumber) + " z dnia " + Text(k->originalIssueDate);
    if (!loaded) {
        p.rodzaj = PozycjaZestawienia::Rodzaj::Nieczytelna;
        p.problem = "plik uszkodzony";
        return result;
    }
    k->Calculate();
    p.stawki = Differences(*k);
    std::stable_sort(
        p.stawki.begin(), p.stawki.end(),
        [](const KwotyStawki& a, const KwotyStawki& b) { return StawkaPrzed(a.stawka, b.stawka); });
    p.razem = {std::string(), k->difference.net, k->difference.vatAmount, k->difference.gross};
    if (!dated)
        p.problem = std::string(bySaleDate ? "nieczytelna data sprzedaży"
                                           : "nieczytelna data wystawienia") +
                    " „" + Text(dateText) + "”";
    return result;
}

} // namespace

void KwotyStawki::Dodaj(const KwotyStawki& other) {
    netto += other.netto;
    vat += other.vat;
    brutto += other.brutto;
}

// Numeric rates come first, the highest leading, then the other texts in their own order: "23",
// "8", "5", "np", "zw". A rate is numeric if strtod takes the whole text, so "23%" counts as text.
// Equal values fall back to comparing the texts, so "8" stands before "8.0".
bool StawkaPrzed(const std::string& a, const std::string& b) {
    char* endA = nullptr;
    char* endB = nullptr;
    const double va = std::strtod(a.c_str(), &endA);
    const double vb = std::strtod(b.c_str(), &endB);
    const bool na = !a.empty() && endA != a.c_str() && *endA == '\0';
    const bool nb = !b.empty() && endB != b.c_str() && *endB == '\0';
    if (na != nb)
        return na;
    if (na && va != vb)
        return va > vb;
    return a < b;
}

bool Zestawienie::Zbierz(const char* directory, const Okres& okresZestawienia, bool wgDatySprzedazy,
                         const std::function<bool()>& cancelled, int threads) {
    // Reset before anything can fail, so after a false result the object holds the new period with
    // no entries and zero sums.
    okres = okresZestawienia;
    wedlugDatySprzedazy = wgDatySprzedazy;
    pozycje.clear();
    sumyStawek.clear();
    razem = {};
    faktury = 0;
    pominiete = 0;
    if (!directory)
        return false;
    DIR* dir = ::opendir(directory);
    if (!dir)
        return false;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir))
        if (IsInvoiceFileName(entry->d_name) || IsCorrectionFileName(entry->d_name))
            names.emplace_back(entry->d_name);
    // The descriptor belongs to `dir`: closedir has to wait until the threads that open files
    // through it are joined.
    const int dirFd = ::dirfd(dir);
    // The KSeF states lie beside the archive folder, in ".kalmeno/ksef".
    const std::string ksefDir = (std::filesystem::path(directory).parent_path() / "ksef").string();

    std::atomic<size_t> next{0};
    std::atomic<bool> stop{false};
    // `cancelled` is called from several threads, possibly at the same time, before each batch.
    // The first yes sets `stop`, and the others finish the batch they hold before they see it.
    auto work = [&](std::vector<PozycjaZestawienia>& found) {
        std::vector<unsigned char> bytes;
        for (;;) {
            if (stop.load(std::memory_order_relaxed) || (cancelled && cancelled())) {
                stop = true;
                return;
            }
            // Each call gets a range of its own: with 70 names the starts are 0, 32 and 64, the
            // last range ends at 70, and a start of 96 ends the loop.
            const size_t first = next.fetch_add(Batch);
            if (first >= names.size())
                return;
            const size_t end = std::min(names.size(), first + Batch);
            for (size_t i = first; i < end; ++i) {
                const char* name = names[i].c_str();
                Read read =
                    IsCorrectionFileName(name)
                        ? ReadCorrection(dirFd, name, okres, wedlugDatySprzedazy, bytes)
                        : ReadInvoice(dirFd, name, okres, wedlugDatySprzedazy, ksefDir, bytes);
                if (read.keep)
                    found.push_back(std::move(read.pozycja));
            }
        }
    };
    size_t wanted = size_t(threads > 0 ? threads : ArchiwumSearch::UsableProcessors());
    // No more threads than batches, and at least one: 70 names make (70 + 31) / 32 = 3, an empty
    // archive makes 0, raised to 1.
    wanted = std::max<size_t>(1, std::min(wanted, (names.size() + Batch - 1) / Batch));
    // Sized before the threads start, because each helper holds a reference to its part.
    std::vector<std::vector<PozycjaZestawienia>> parts(wanted);
    std::vector<std::thread> helpers;
    for (size_t t = 1; t < wanted; ++t) {
        try {
            helpers.emplace_back(work, std::ref(parts[t]));
        } catch (const std::system_error&) {
            // A thread that cannot be started costs speed but no files: the running ones, this one
            // included, take the remaining batches from `next`.
            break;
        }
    }
    work(parts[0]);
    for (std::thread& helper : helpers)
        helper.join();
    ::closedir(dir);
    // A cancelled run gives no partial register: what was found so far is dropped with `parts`.
    if (stop)
        return false;

    for (auto& part : parts)
        for (auto& pozycja : part)
            pozycje.push_back(std::move(pozycja));
    std::sort(pozycje.begin(), pozycje.end(), NumberOrder);
    for (const PozycjaZestawienia& p : pozycje) {
        if (!p.WSumach()) {
            ++pominiete;
            continue;
        }
        // Counts corrections as well as invoices, whatever WSumach lets through.
        ++faktury;
        for (const KwotyStawki& stawka : p.stawki)
            AddTo(sumyStawek, stawka);
        razem.Dodaj(p.razem);
    }
    std::sort(sumyStawek.begin(), sumyStawek.end(), [](const KwotyStawki& a, const KwotyStawki& b) {
        return StawkaPrzed(a.stawka, b.stawka);
    });
    return true;
}
