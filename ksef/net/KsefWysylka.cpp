/*
 * Takes invoices through KSeF and keeps each one's state on disk along the way. Send loads the
 * files with their saved states and decides for each whether to ask, to send or to do neither;
 * after one login it asks first, and SendAll then sends in one session and waits for the
 * decisions. Status goes by the saved states alone and sends nothing. Both use Ask, Apply and
 * FetchUpo to take in KSeF's answers and Finish to word the result. Keep must succeed before an
 * invoice goes out, because the next run relies on the saved state.
 */
#include "ksef/net/KsefWysylka.h"

#include "core/AtomicFile.h"
#include "data/DataFolder.h"
#include "invoice/Faktura.h"
#include "ksef/KsefDocument.h"
#include "ksef/net/KsefKontrola.h"
#include "ksef/net/KsefNumer.h"
#include "ksef/net/XadesSigner.h"

#include <dirent.h>

#include <algorithm>
#include <fstream>

// One invoice's work during a single Send or Status. toSend with `fresh` filled means a new
// document, with `fresh` empty a repeat of the frozen one; `sent` marks those KSeF gave a
// reference in this run, which SendAll then waits for.
struct KsefWysylka::Item {
    KsefWynik result;
    std::string path;
    KsefStan stan;
    std::string fresh; // a document to freeze at its first send
    std::string note;  // what the user must know besides the state
    bool toSend = false;
    bool toAsk = false;
    bool sent = false;
};

namespace {

std::string Trimmed(const KLString& text) {
    KLString copy(text);
    copy.Trim();
    return std::string(copy.data, size_t(copy.length));
}

// Code 430, description "X" and details "a" and "b" give "kod 430: X; a; b".
std::string StatusText(const ksefanswers::StatusInfo& status) {
    std::string text = "kod " + std::to_string(status.code) + ": " + status.description;
    for (const std::string& line : status.details)
        text += "; " + line;
    return text;
}

bool KeyFileEncrypted(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    // A PEM key says ENCRYPTED in its first line or, in the older form, in the Proc-Type line
    // after it, so a few lines are enough. An unreadable file counts as not encrypted.
    for (int i = 0; i < 4 && std::getline(in, line); ++i)
        if (line.find("ENCRYPTED") != std::string::npos)
            return true;
    return false;
}

} // namespace

KsefWysylka::KsefWysylka(std::string dataDir, KsefUstawienia settings, std::string nip)
    : fDataDir(std::move(dataDir)), fSettings(std::move(settings)), fNip(std::move(nip)) {}

bool KsefWysylka::NeedsKeyPassword() const {
    return fSettings.withCertificate && fKeyPassword.Empty() && KeyFileEncrypted(fSettings.keyFile);
}

std::string KsefWysylka::StatePath(const char* invoiceNumber) const {
    return KsefStan::PathFor(fDataDir, invoiceNumber);
}

FileState KsefWysylka::Read(const char* invoiceNumber, KsefStan& stan) const {
    return stan.Load(StatePath(invoiceNumber));
}

void KsefWysylka::Cancel() {
    if (fClient)
        fClient->Cancel();
}

void KsefWysylka::Tell(const std::string& text, int done, int total) {
    if (onProgress)
        onProgress(KsefPostep{text, done, total});
}

Result<Done> KsefWysylka::EnsureLogin() {
    // A login still in force is reused, also between calls of Send and Status; otherwise a new
    // client replaces the old one.
    if (fClient && fClient->LoggedIn())
        return Done{};
    fClient = std::make_unique<KsefClient>(fSettings.Connection());
    Tell("Logowanie do KSeF (" + std::string(fSettings.EnvironmentName()) + ")…");
    KsefLogin login;
    login.nip = fNip;
    login.withCertificate = fSettings.withCertificate;
    login.certificateFile = fSettings.certificateFile;
    login.keyFile = fSettings.keyFile;
    // Login gets pointers, so the password and the token must outlive the call; `token` is
    // therefore declared outside the block that fills it.
    login.keyPassword = &fKeyPassword;
    Secret token;
    if (!login.withCertificate) {
        Result<Secret> read = KsefUstawienia::LoadToken(KsefUstawienia::TokenPathIn(fDataDir));
        if (Failed(read))
            return FailureOf(read);
        token = std::move(ValueOf(read));
        login.token = &token;
    }
    Result<Done> result = fClient->Login(login);
    // Wiping a refused password lets NeedsKeyPassword return true again, so the caller can ask for
    // another.
    passwordRejected = Failed(result) && FailureOf(result).code == kKeyPasswordWrong;
    if (passwordRejected)
        fKeyPassword.Wipe();
    return result;
}

// Written before anything is sent or waited for; a state that cannot be kept stops the
// invoice, so nothing goes out that the program could not remember.
bool KsefWysylka::Keep(Item& item) {
    int error = 0;
    if (item.stan.Save(item.path, error))
        return true;
    item.note =
        "Nie można zapisać stanu wysyłki " + item.path + ": " + WriteFailureReason(error) + ".";
    return false;
}

void KsefWysylka::FetchUpo(Item& item) {
    Result<std::string> upo = fClient->Upo(item.stan.session, item.stan.reference);
    // The invoice stays accepted without its UPO; the empty `upo` is what makes a later Send or
    // Status ask for it again.
    if (Failed(upo)) {
        item.note = "UPO nie zostało jeszcze pobrane (" + FailureOf(upo).message +
                    "); program pobierze je przy sprawdzaniu stanu.";
        return;
    }
    item.stan.upo = std::move(ValueOf(upo));
    item.stan.Note("pobrano UPO");
    Keep(item);
}

void KsefWysylka::Apply(Item& item, const ksefanswers::InvoiceStatus& status) {
    KsefStan& stan = item.stan;
    const long code = status.status.code;
    // No decision yet: nothing is saved, so the state stays Wyslana with its reference and the
    // next run asks again.
    if (code == 100 || code == 150) {
        item.note = "KSeF jeszcze sprawdza fakturę; program zapyta o nią przy następnej wysyłce "
                    "lub sprawdzaniu stanu.";
        return;
    }
    if (code == 200 || code == 440) {
        // A duplicate counts as accepted too, but its number is that of the invoice KSeF took
        // earlier.
        const std::string& number = code == 200 ? status.ksefNumber : status.originalKsefNumber;
        if (ksefnumer::Valid(number)) {
            stan.state = KsefStanFaktury::Przyjeta;
            stan.ksefNumber = number;
            stan.reason.clear();
            stan.Note(code == 200 ? "przyjęta, numer KSeF " + number
                                  : "KSeF ma ją już (duplikat, kod 440) pod numerem " + number +
                                        (status.originalSession.empty()
                                             ? std::string()
                                             : ", sesja " + status.originalSession));
            // The number is saved before the UPO is asked for, so a failure there cannot lose it.
            if (Keep(item) && code == 200)
                FetchUpo(item);
            return;
        }
        // A number failing the check with code 200 is no refusal: the invoice stays Wyslana and is
        // asked about again. With code 440 it falls through to the refusal below.
        if (code == 200) {
            item.note = "KSeF podał numer KSeF, który nie przechodzi kontroli (" + number +
                        "); program zapyta ponownie.";
            return;
        }
    }
    // Codes not settled above end here as a refusal, after which Send builds a new document from
    // the invoice file.
    stan.state = KsefStanFaktury::Odrzucona;
    stan.reason = StatusText(status.status);
    stan.Note("odrzucona, " + stan.reason);
    Keep(item);
}

void KsefWysylka::Ask(Item& item) {
    Result<ksefanswers::InvoiceStatus> status =
        fClient->WaitForInvoice(item.stan.session, item.stan.reference);
    // A failed query says nothing about the invoice, so its state is left alone.
    if (Failed(status)) {
        item.note = "Nie udało się zapytać KSeF o fakturę: " + FailureOf(status).message;
        return;
    }
    Apply(item, ValueOf(status));
}

void KsefWysylka::Finish(Item& item) {
    item.result.state = item.stan.state;
    // The number is passed on only for an accepted invoice, since the command line's Report takes
    // a filled number as success.
    if (item.stan.state == KsefStanFaktury::Przyjeta)
        item.result.ksefNumber = item.stan.ksefNumber;
    // For an unsent invoice the note alone tells why; otherwise it follows the state, as in
    // "wysłana, czeka na KSeF — " and then the note.
    if (item.stan.state == KsefStanFaktury::Niewyslana && !item.note.empty())
        item.result.message = item.note;
    else
        item.result.message = item.stan.Label() + (item.note.empty() ? "" : " — " + item.note);
}

std::vector<KsefWynik> KsefWysylka::Send(const std::vector<std::string>& files) {
    passwordRejected = false;
    std::vector<Item> items(files.size());
    const std::string today = KsefToday();
    for (size_t i = 0; i < files.size(); ++i) {
        Item& item = items[i];
        item.result.file = files[i];
        Faktura faktura;
        // An unreadable file keeps its place in the results, which follow the order of `files`.
        if (!faktura.LoadFromFile(files[i].c_str())) {
            item.note = "Nie można odczytać faktury " + files[i] + ".";
            continue;
        }
        item.result.invoiceNumber = Trimmed(faktura.number);
        item.path = StatePath(faktura.number.data);
        // A missing state file leaves the default Niewyslana, so the invoice is treated as new.
        if (item.stan.Load(item.path) == FileState::Damaged) {
            item.result.damagedCopy = DataFolder::KeepDamagedCopy(item.path);
            item.stan = KsefStan();
            // KSeF holds an invoice at most once (same seller, kind and number): sent again,
            // one it took already comes back as a duplicate with its number.
            item.stan.Note("plik stanu był uszkodzony; kopia: " + item.result.damagedCopy);
        }
        switch (item.stan.state) {
        // An accepted invoice is not sent again; KSeF is asked only for a UPO still missing.
        case KsefStanFaktury::Przyjeta:
            item.toAsk = item.stan.upo.empty() && !item.stan.reference.empty();
            continue;
        // With a reference KSeF can be asked. Without one the sending broke off before an answer
        // was kept, so the frozen bytes go again, not a document built anew.
        case KsefStanFaktury::Wyslana:
            if (!item.stan.reference.empty())
                item.toAsk = true;
            else
                item.toSend = item.stan.Frozen();
            continue;
        case KsefStanFaktury::Niewyslana:
        case KsefStanFaktury::Odrzucona:
            break;
        }
        // Not in KSeF: the document is made now, from the invoice as it is, and frozen when
        // it is sent.
        KsefDocument document;
        document.createdAt = std::time(nullptr);
        if (!document.Build(faktura)) {
            item.note = "Faktura nie nadaje się do KSeF:";
            for (const std::string& problem : document.problems)
                item.note += "\n" + problem;
            continue;
        }
        std::vector<std::string> problems = KsefKontrola(document.xml, fNip, today);
        if (!problems.empty()) {
            item.note = "Faktura nie nadaje się do KSeF:";
            for (const std::string& problem : problems)
                item.note += "\n" + problem;
            continue;
        }
        // Held apart from stan.document until SendAll freezes it, so a failed login or session
        // leaves `stan` as it was.
        item.fresh = std::move(document.xml);
        item.toSend = true;
    }

    const bool anySend =
        std::any_of(items.begin(), items.end(), [](const Item& i) { return i.toSend; });
    const bool anyAsk =
        std::any_of(items.begin(), items.end(), [](const Item& i) { return i.toAsk; });
    // With nothing to ask or send there is no login at all.
    if (anySend || anyAsk) {
        Result<Done> login = EnsureLogin();
        if (Failed(login)) {
            for (Item& item : items)
                if (item.toSend || item.toAsk)
                    item.note = FailureOf(login).message;
        } else {
            for (Item& item : items)
                if (item.toAsk) {
                    Tell("Pytanie KSeF o fakturę " + item.result.invoiceNumber + "…");
                    if (item.stan.state == KsefStanFaktury::Przyjeta)
                        FetchUpo(item);
                    else
                        Ask(item);
                }
            if (anySend)
                SendAll(items);
        }
    }
    std::vector<KsefWynik> results;
    results.reserve(items.size());
    for (Item& item : items) {
        Finish(item);
        results.push_back(std::move(item.result));
    }
    return results;
}

void KsefWysylka::SendAll(std::vector<Item>& items) {
    const int total =
        int(std::count_if(items.begin(), items.end(), [](const Item& i) { return i.toSend; }));
    Tell("Otwieranie sesji KSeF…", 0, total);
    Result<std::string> session = fClient->OpenSession();
    // Without a session nothing was sent, so the states stay as they were and a later Send tries
    // again.
    if (Failed(session)) {
        for (Item& item : items)
            if (item.toSend)
                item.note = FailureOf(session).message;
        return;
    }
    int done = 0;
    for (Item& item : items) {
        if (!item.toSend)
            continue;
        Tell("Wysyłanie faktury " + item.result.invoiceNumber + " (" + std::to_string(done + 1) +
                 " z " + std::to_string(total) + ")…",
             done, total);
        KsefStan& stan = item.stan;
        // Put back when the state cannot be saved, so that the result does not call an unsent
        // invoice sent.
        const KsefStan before = stan;
        // A repeat has no `fresh` and keeps its document and digest; only a new document replaces
        // them and clears what belonged to the old one.
        if (!item.fresh.empty()) {
            stan.Freeze(std::move(item.fresh));
            stan.invoiceNumber = item.result.invoiceNumber;
            stan.sellerNip = fNip;
            stan.upo.clear();
            stan.ksefNumber.clear();
        }
        stan.environment = fSettings.EnvironmentName();
        stan.baseUrl = fSettings.Address();
        // Saved as Wyslana with no reference before the request: if the program dies during it,
        // the next Send finds this pair and repeats the same bytes.
        stan.state = KsefStanFaktury::Wyslana;
        stan.session = ValueOf(session);
        stan.reference.clear();
        stan.Note("wysyłanie w sesji " + stan.session + " (" + stan.environment + ")");
        if (!Keep(item)) {
            stan = before;
            continue;
        }
        Result<std::string> reference = fClient->SendInvoice(stan.document);
        ++done;
        if (Failed(reference)) {
            const Failure& failure = FailureOf(reference);
            // A transient failure or status 0 leaves the invoice Wyslana without a reference,
            // which makes the next Send repeat it; any other failure is taken as a refusal.
            if (failure.transient || failure.status == 0) {
                // It may have reached KSeF: the same bytes go again next time.
                stan.Note("wysyłka bez odpowiedzi: " + failure.detail);
                item.note = failure.message + " Program wyśle ją ponownie (te same dane).";
            } else {
                stan.state = KsefStanFaktury::Odrzucona;
                stan.reason = failure.message;
                stan.Note("odrzucona przy wysyłce: " + failure.detail);
            }
            Keep(item);
            continue;
        }
        stan.reference = ValueOf(reference);
        stan.Note("przyjęta do sprawdzenia, numer referencyjny " + stan.reference);
        // Kept before waiting: killed from here on, the next run asks about this reference.
        Keep(item);
        item.sent = true;
    }
    Tell("Czekanie na decyzję KSeF…", done, total);
    int decided = 0;
    // Waiting starts once all are sent, so KSeF can work on the later ones while the first is
    // waited for.
    for (Item& item : items)
        if (item.sent) {
            Ask(item);
            // Progress now counts against `done`, the attempts made: of 5 to send with one state
            // that could not be saved, the total shown is 4.
            Tell("Czekanie na decyzję KSeF…", ++decided, done);
        }
    Tell("Zamykanie sesji KSeF…", done, total);
    (void)fClient->CloseSession(); // what each invoice is, is known and kept already
}

std::vector<KsefWynik> KsefWysylka::Status() {
    std::vector<Item> items;
    const std::string folder = fDataDir + "/ksef";
    // A folder that cannot be opened gives an empty result.
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            // At least one character must come before ".ksef"; the test also passes over
            // ustawienia.dat and token in the same folder.
            if (name.size() < 6 || name.compare(name.size() - 5, 5, ".ksef") != 0)
                continue;
            Item item;
            item.path = folder + "/" + name;
            item.result.file = item.path;
            // Load may have filled part of `stan`, so it is reset below; with the file removed,
            // the next Send treats the invoice as new.
            if (item.stan.Load(item.path) != FileState::Loaded) {
                item.result.damagedCopy = DataFolder::KeepDamagedCopy(item.path);
                item.note = "Plik stanu uszkodzony (kopia: " + item.result.damagedCopy +
                            "); faktura zostanie wysłana ponownie przy najbliższej wysyłce.";
                ::unlink(item.path.c_str());
                item.stan = KsefStan();
            }
            item.result.invoiceNumber = item.stan.invoiceNumber;
            // Asking needs a reference: for the decision when Wyslana, for the UPO when accepted
            // without one.
            item.toAsk = !item.stan.reference.empty() &&
                         (item.stan.state == KsefStanFaktury::Wyslana ||
                          (item.stan.state == KsefStanFaktury::Przyjeta && item.stan.upo.empty()));
            if (item.stan.state == KsefStanFaktury::Wyslana && item.stan.reference.empty())
                item.note = "bez numeru referencyjnego: zostanie wysłana ponownie (te same dane) "
                            "przy najbliższej wysyłce";
            items.push_back(std::move(item));
        }
        ::closedir(dir);
    }
    // readdir promises no order; sorting by path keeps the output the same from run to run.
    std::sort(items.begin(), items.end(),
              [](const Item& a, const Item& b) { return a.path < b.path; });
    if (std::any_of(items.begin(), items.end(), [](const Item& i) { return i.toAsk; })) {
        // One login serves all the queries, and its failure is noted on each invoice that needed
        // one.
        Result<Done> login = EnsureLogin();
        for (Item& item : items) {
            if (!item.toAsk)
                continue;
            if (Failed(login)) {
                item.note = FailureOf(login).message;
                continue;
            }
            Tell("Pytanie KSeF o fakturę " + item.result.invoiceNumber + "…");
            if (item.stan.state == KsefStanFaktury::Przyjeta)
                FetchUpo(item);
            else
                Ask(item);
        }
    }
    std::vector<KsefWynik> results;
    for (Item& item : items) {
        Finish(item);
        results.push_back(std::move(item.result));
    }
    return results;
}
