#include "invoice/ArchiwumSearch.h"

#include "invoice/Faktura.h"
#include "invoice/Korekta.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <sched.h>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace {

// Files a thread takes at a time: few enough to share the work out evenly, enough that
// taking them costs nothing.
constexpr size_t Batch = 32;

// How the loose search compares a byte: every byte of a non-ASCII character as "_", ASCII
// letters without their case.
constexpr std::array<unsigned char, 256> MakeFoldTable() {
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[size_t(c)] = c >= 0x80                ? '_'
                           : (c >= 'A' && c <= 'Z') ? (unsigned char)(c - 'A' + 'a')
                                                    : (unsigned char)c;
    return table;
}
constexpr std::array<unsigned char, 256> Fold = MakeFoldTable();

// Every text the search looks at is a run of the file's own bytes, so a file in whose bytes
// the search text does not occur (compared as the loose search compares) holds no invoice
// that contains it: such a file is read but not taken apart. That holds only while a fresh
// invoice and a fresh line have no text of their own the search could find; when they do,
// every file is loaded.
class LoosePattern {
public:
    explicit LoosePattern(const KLString& text) : fText(text) {
        for (int i = 0; i < text.length; ++i)
            fFolded.push_back(char(Fold[static_cast<unsigned char>(text.data[i])]));
        Faktura fresh;
        Sprzedaz line;
        fUsable = !fFolded.empty() && !fresh.ContainsString(fText) && !line.ContainsString(fText);
    }

    // False only when no invoice loaded from these bytes can contain the text.
    bool MayBeIn(const unsigned char* bytes, size_t size) const {
        if (!fUsable)
            return true;
        const size_t m = fFolded.size();
        if (m > size)
            return false;
        const auto* pattern = reinterpret_cast<const unsigned char*>(fFolded.data());
        const unsigned char first = pattern[0];
        for (size_t i = 0, last = size - m; i <= last; ++i) {
            if (Fold[bytes[i]] != first)
                continue;
            size_t j = 1;
            while (j < m && Fold[bytes[i + j]] == pattern[j])
                ++j;
            if (j == m)
                return true;
        }
        return false;
    }

private:
    KLString fText;
    std::string fFolded;
    bool fUsable = false;
};

// The names of the directory's entries in the order of their bytes, in one block.
struct Names {
    std::vector<char> bytes;
    std::vector<size_t> starts;

    size_t Count() const { return starts.size(); }
    const char* At(size_t i) const { return bytes.data() + starts[i]; }
};

// Sorted as the original system's directories listed them, whatever order the file system
// keeps: the names are made number first, then year, so the list reads in number order.
void ReadNames(DIR* dir, Names& names) {
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        names.starts.push_back(names.bytes.size());
        names.bytes.insert(names.bytes.end(), entry->d_name,
                           entry->d_name + std::strlen(entry->d_name) + 1);
    }
    const char* base = names.bytes.data();
    std::sort(names.starts.begin(), names.starts.end(), [base](size_t a, size_t b) {
        return std::strcmp(base + a, base + b) < 0; // bytes compared as unsigned
    });
}

struct Hit {
    size_t index;
    ArchiwumSearch::Found found;
};

// A correction invoice lies in the archive beside the invoices, in a file of its own kind.
bool IsCorrection(const std::vector<unsigned char>& bytes, size_t size) {
    return size >= 4 && bytes.size() >= 4 &&
           ((unsigned(bytes[0]) << 24) | (unsigned(bytes[1]) << 16) | (unsigned(bytes[2]) << 8) |
            unsigned(bytes[3])) == Korekta::Magic;
}

// Lists a correction that loads (when it holds the search text, if there is one); false when
// it does not load, so that it is listed as a damaged file like any other.
bool ListCorrection(const std::string& path, const KLString* search, size_t index,
                    std::vector<Hit>& hits) {
    auto correction = std::make_unique<Korekta>();
    if (!correction->LoadFromFile(path.c_str()))
        return false;
    KLString text = search ? *search : KLString();
    if (search && !correction->ContainsString(text))
        return true;
    hits.push_back({index, {correction->GetDescription(), KLString(path.c_str())}});
    return true;
}

} // namespace

int ArchiwumSearch::UsableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? int(n) : 1;
}

bool ArchiwumSearch::Run(const char* directory, const char* search, std::vector<Found>& found,
                         const std::function<bool()>& cancelled, int threads) {
    found.clear();
    if (!directory)
        return false;
    DIR* dir = ::opendir(directory);
    if (!dir)
        return false;
    Names names;
    ReadNames(dir, names);
    const int dirFd = ::dirfd(dir);

    const KLString text(search);
    const LoosePattern pattern(text);
    const std::string prefix = std::string(directory) + "/";
    std::atomic<size_t> next{0};
    std::atomic<bool> stop{false};

    auto work = [&](std::vector<Hit>& hits) {
        std::vector<unsigned char> bytes; // one buffer for all the files of this thread
        std::string path;
        for (;;) {
            if (stop.load(std::memory_order_relaxed) || (cancelled && cancelled())) {
                stop = true;
                return;
            }
            const size_t first = next.fetch_add(Batch);
            if (first >= names.Count())
                return;
            const size_t end = std::min(names.Count(), first + Batch);
            for (size_t i = first; i < end; ++i) {
                size_t size = 0;
                const bool read = Faktura::ReadFileBytes(dirFd, names.At(i), bytes, size);
                path.assign(prefix).append(names.At(i));
                if (!read && IsCorrection(bytes, size)) {
                    if (ListCorrection(path, search ? &text : nullptr, i, hits))
                        continue;
                }
                if (search && !pattern.MayBeIn(bytes.data(), read ? size : 0))
                    continue;
                Faktura invoice;
                const bool loaded = read && invoice.LoadFromData(bytes.data(), size);
                if (search && !invoice.ContainsString(text))
                    continue;
                // A damaged file is told by its name: what little of it could be read says
                // nothing of which one it is.
                Hit hit{i, {loaded ? invoice.GetDescription() : KLString(names.At(i)), KLString()}};
                if (!loaded)
                    hit.found.description.Add(DamagedMark);
                hit.found.path = KLString(path.c_str());
                hits.push_back(std::move(hit));
            }
        }
    };

    // The calling thread works too; a thread that cannot be started leaves its share to the
    // others.
    size_t wanted = size_t(threads > 0 ? threads : UsableProcessors());
    wanted = std::max<size_t>(1, std::min(wanted, (names.Count() + Batch - 1) / Batch));
    std::vector<std::vector<Hit>> hits(wanted);
    std::vector<std::thread> helpers;
    for (size_t t = 1; t < wanted; ++t) {
        try {
            helpers.emplace_back(work, std::ref(hits[t]));
        } catch (const std::system_error&) {
            break;
        }
    }
    work(hits[0]);
    for (std::thread& helper : helpers)
        helper.join();
    ::closedir(dir);
    if (stop)
        return false;

    // Each thread's hits are in name order; together they are put back into it.
    std::vector<Hit*> all;
    for (std::vector<Hit>& part : hits)
        for (Hit& hit : part)
            all.push_back(&hit);
    std::sort(all.begin(), all.end(),
              [](const Hit* a, const Hit* b) { return a->index < b->index; });
    found.reserve(all.size());
    for (Hit* hit : all)
        found.push_back(std::move(hit->found));
    return true;
}
