/*
 * Keeps one invoice's KSeF state in a tagged file and reads it back with checks. Freeze stores the
 * document with its digest, Note adds to the history, and Save writes what Bytes builds; Load
 * takes the same items apart and compares the digest again. kItems ties each text field to its
 * tag, and both directions go through it, so a field added there is saved and loaded alike.
 */
#include "ksef/net/KsefStan.h"

#include "core/AtomicFile.h"
#include "core/KLString.h"
#include "data/DataLoader.h"
#include "data/DataSaver.h"
#include "ksef/net/KsefCrypto.h"

#include <cerrno>
#include <sys/stat.h>

namespace {

struct Item {
    unsigned tag;
    std::string KsefStan::*member;
};

// The tags are the file format: changing one makes Load skip that item in files already written.
const Item kItems[] = {
    {Tag("DOKU"), &KsefStan::document},      {Tag("HASH"), &KsefStan::hash},
    {Tag("SROD"), &KsefStan::environment},   {Tag("ADRS"), &KsefStan::baseUrl},
    {Tag("NRFA"), &KsefStan::invoiceNumber}, {Tag("NIPS"), &KsefStan::sellerNip},
    {Tag("TRYB"), &KsefStan::mode},          {Tag("SESJ"), &KsefStan::session},
    {Tag("REFN"), &KsefStan::reference},     {Tag("NKSF"), &KsefStan::ksefNumber},
    {Tag("UPO "), &KsefStan::upo},           {Tag("POWD"), &KsefStan::reason},
};
constexpr unsigned kState = Tag("STAN");
constexpr unsigned kHistory = Tag("HIST");

KLString Text(const std::string& text) {
    return KLString(text.c_str(), int(text.size()));
}

} // namespace

std::string KsefStan::PathFor(const std::string& dataDir, const char* number) {
    // Named as the archive names the invoice's file.
    KLString name(number);
    name.MakeFileName();
    return dataDir + "/ksef/fvat_" + std::string(name.data) + ".ksef";
}

void KsefStan::Freeze(std::string xml) {
    document = std::move(xml);
    hash = ksefcrypto::Base64(ksefcrypto::Sha256(document));
}

void KsefStan::Note(const std::string& text, std::time_t when) {
    // A zero `when` stands for the present moment.
    history.emplace_back(when ? when : std::time(nullptr), text);
}

std::string KsefStan::Label() const {
    switch (state) {
    case KsefStanFaktury::Przyjeta:
        return "KSeF: " + ksefNumber;
    case KsefStanFaktury::Wyslana:
        return "wysłana, czeka na KSeF";
    case KsefStanFaktury::Odrzucona:
        return "odrzucona: " + reason;
    case KsefStanFaktury::Niewyslana:
        break;
    }
    return "niewysłana";
}

std::string KsefStan::Bytes() const {
    DataSaver saver;
    // The state is stored as the enum's number in one digit, "2" for Przyjeta, so the order of the
    // enum's values is part of the file format.
    saver.AddString(kState, Text(std::to_string(int(state))));
    // Empty fields are left out and come back with the defaults Load starts from, so an empty
    // `mode` would read as "online".
    for (const Item& item : kItems)
        if (!(this->*item.member).empty())
            saver.AddString(item.tag, Text(this->*item.member));
    for (const auto& [when, text] : history)
        saver.AddString(kHistory, Text(std::to_string(static_cast<long long>(when)) + " " + text));
    std::string file;
    if (!saver.SaveToMemory(Magic, Version, file))
        return {};
    return file;
}

bool KsefStan::Save(const std::string& path, int& error) const {
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos) {
        // Only the last folder is made; its parent must exist already.
        const std::string dir = path.substr(0, slash);
        // Tokens and receipts live here: the folder is its owner's alone.
        if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
            error = errno;
            return false;
        }
    }
    const std::string bytes = Bytes();
    if (bytes.empty()) {
        error = ENOMEM;
        return false;
    }
    return WriteFileAtomically(path.c_str(), {bytes}, error);
}

// After Damaged the object may hold part of the file's items, so a caller has to reset it before
// use, as KsefWysylka does.
FileState KsefStan::Load(const std::string& path) {
    *this = KsefStan();
    DataLoader loader;
    if (!loader.Load(Magic, path.c_str()))
        return loader.state;
    if (loader.version != Version)
        return FileState::Damaged;
    bool stateSeen = false;
    KLString text;
    while (loader.position < loader.length) {
        const unsigned tag = loader.GetDword();
        loader.GetString(text);
        if (loader.pastEnd)
            return FileState::Damaged;
        const std::string value(text.data, size_t(text.length));
        if (tag == kState) {
            if (value.size() != 1 || value[0] < '0' || value[0] > '3')
                return FileState::Damaged;
            state = KsefStanFaktury(value[0] - '0');
            stateSeen = true;
            continue;
        }
        if (tag == kHistory) {
            // The first space ends the time, so the text after it may hold spaces: "1700000000
            // pobrano UPO" gives 1700000000 and "pobrano UPO".
            const size_t space = value.find(' ');
            if (space == std::string::npos)
                return FileState::Damaged;
            history.emplace_back(std::time_t(std::atoll(value.substr(0, space).c_str())),
                                 value.substr(space + 1));
            continue;
        }
        // A tag not in the table changes nothing; of a repeated one the last value stays.
        for (const Item& item : kItems)
            if (item.tag == tag)
                this->*item.member = value;
    }
    // A file that reads through must still make sense: it needs a state, a document matching its
    // digest if it has one, and a KSeF number when accepted.
    if (!stateSeen || (Frozen() && hash != ksefcrypto::Base64(ksefcrypto::Sha256(document))) ||
        (state == KsefStanFaktury::Przyjeta && ksefNumber.empty()))
        return FileState::Damaged;
    return FileState::Loaded;
}
