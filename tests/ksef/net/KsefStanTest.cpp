/*
 * Checks the files the client keeps between runs: the KsefStan of an invoice, the KsefUstawienia
 * settings and the token. Values are saved, loaded into a fresh object and compared, and spoiled
 * files must be told apart from good and missing ones. Access rights are read back with stat, so
 * the tests need a POSIX system. Accepted supplies the filled state that the saving and damage
 * tests start from.
 */
#include "ksef/net/KsefStan.h"
#include "ksef/net/KsefUstawienia.h"

#include "tests/ksef/net/TestKeys.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

KsefStan Accepted() {
    KsefStan stan;
    // The damage test searches the saved bytes for "zażółć", so that word has to stay in this
    // document.
    stan.Freeze("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Faktura>zażółć</Faktura>");
    stan.state = KsefStanFaktury::Przyjeta;
    stan.environment = "Testowe";
    stan.baseUrl = "https://127.0.0.1:1/v2";
    stan.invoiceNumber = "00007/2026";
    stan.sellerNip = "5260250274";
    stan.session = "20250625-SO-2C3E6C8000-B675CF5D68-07";
    stan.reference = "20250625-EE-319D7EE000-B67F415CDC-2C";
    stan.ksefNumber = "5265877635-20250826-0100001AF629-AF";
    stan.upo = "<Potwierdzenie/>";
    stan.Note("wysyłanie", 1767225600);
    stan.Note("przyjęta", 1767225601);
    return stan;
}

TEST(KsefStan, KeepsEverythingThroughTheFile) {
    TempDir dir;
    const std::string path = KsefStan::PathFor(dir.path.string(), "00007/2026");
    // The slash of the number becomes an underscore; left as it was, it would point into a
    // subfolder.
    EXPECT_EQ(path, dir.path.string() + "/ksef/fvat_00007_2026.ksef");
    const KsefStan stan = Accepted();
    int error = 0;
    ASSERT_TRUE(stan.Save(path, error)) << error;
    struct stat info {};
    // The test never makes the ksef folder, so its presence and its 0700 rights come from the code
    // under test. The mask 0777 drops the file type bits from st_mode.
    ASSERT_EQ(::stat((dir.path / "ksef").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    KsefStan back;
    ASSERT_EQ(back.Load(path), FileState::Loaded);
    // Comparing the whole written form also covers fields that have no check of their own below,
    // as far as Bytes writes them.
    EXPECT_EQ(back.Bytes(), stan.Bytes());
    EXPECT_EQ(back.document, stan.document);
    EXPECT_EQ(back.hash, stan.hash);
    EXPECT_EQ(back.ksefNumber, stan.ksefNumber);
    EXPECT_EQ(back.reference, stan.reference);
    ASSERT_EQ(back.history.size(), 2u);
    EXPECT_EQ(back.history[1].first, 1767225601);
    EXPECT_EQ(back.history[1].second, "przyjęta");
    EXPECT_EQ(back.Label(), "KSeF: 5265877635-20250826-0100001AF629-AF");
}

TEST(KsefStan, DamageIsToldNeverTakenForAState) {
    TempDir dir;
    const std::string path = dir.File("s.ksef");
    const std::string good = Accepted().Bytes();
    KsefStan stan;
    EXPECT_EQ(stan.Load(dir.File("none.ksef")), FileState::Missing);

    // A file cut short by three bytes, as an interrupted write could leave it.
    WriteAll(path, good.substr(0, good.size() - 3));
    EXPECT_EQ(stan.Load(path), FileState::Damaged);

    // One byte of the frozen document changed: its digest no longer matches.
    std::string altered = good;
    const size_t at = altered.find("zażółć");
    ASSERT_NE(at, std::string::npos);
    // The first byte of the word is a plain "z", so the length stays the same and the text is
    // still valid UTF-8; only the content differs.
    altered[at] = 'Z';
    WriteAll(path, altered);
    EXPECT_EQ(stan.Load(path), FileState::Damaged);

    WriteAll(path, "not a state file at all");
    // Foreign is kept apart from Damaged: these bytes never were a state file, whereas the two
    // above had been one.
    EXPECT_EQ(stan.Load(path), FileState::Foreign);
}

TEST(KsefStan, ArchiveWordsForEveryState) {
    KsefStan stan;
    // A state nobody has touched must read as not sent.
    EXPECT_EQ(stan.Label(), "niewysłana");
    stan.state = KsefStanFaktury::Wyslana;
    EXPECT_EQ(stan.Label(), "wysłana, czeka na KSeF");
    stan.state = KsefStanFaktury::Odrzucona;
    stan.reason = "kod 450: Błąd weryfikacji semantyki dokumentu faktury";
    EXPECT_EQ(stan.Label(), "odrzucona: kod 450: Błąd weryfikacji semantyki dokumentu faktury");
}

TEST(KsefUstawienia, SettingsThroughTheFileAndTheTokenForItsOwnerAlone) {
    TempDir dir;
    KsefUstawienia settings;
    EXPECT_STREQ(settings.EnvironmentName(), "Testowe");
    EXPECT_EQ(settings.Address(), "https://api-test.ksef.mf.gov.pl/v2");
    // The environment is an index into addresses. Only entry 1 is changed, so after loading
    // Address() must give the new one while entry 2 still holds its default.
    settings.environment = 1;
    settings.addresses[1] = "https://127.0.0.1:9/v2";
    settings.withCertificate = true;
    settings.certificateFile = "/x/c.pem";
    settings.keyFile = "/x/k.pem";
    int error = 0;
    const std::string path = KsefUstawienia::PathIn(dir.path.string());
    ASSERT_TRUE(settings.Save(path, error));
    KsefUstawienia back;
    ASSERT_EQ(back.Load(path), FileState::Loaded);
    EXPECT_STREQ(back.EnvironmentName(), "Przedprodukcyjne (demo)");
    EXPECT_EQ(back.Address(), "https://127.0.0.1:9/v2");
    EXPECT_EQ(back.addresses[2], "https://api.ksef.mf.gov.pl/v2");
    EXPECT_TRUE(back.withCertificate);
    EXPECT_EQ(back.keyFile, "/x/k.pem");

    const std::string tokenPath = KsefUstawienia::TokenPathIn(dir.path.string());
    ::umask(022);
    // Under umask 022 a file created in the ordinary way ends up as 0644, so the 0600 found below
    // must be set by SaveToken itself.
    ASSERT_TRUE(KsefUstawienia::SaveToken(
        tokenPath, Secret("20250625-EC-ABCDEF|nip-5260250274|abcd1234"), error));
    struct stat info {};
    ASSERT_EQ(::stat(tokenPath.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    Result<Secret> token = KsefUstawienia::LoadToken(tokenPath);
    ASSERT_FALSE(Failed(token));
    EXPECT_EQ(ValueOf(token).Reveal(), "20250625-EC-ABCDEF|nip-5260250274|abcd1234");
    const std::string shown = KsefUstawienia::Masked(ValueOf(token));
    // The masked form may show the last four characters, so the owner can recognise the token, but
    // not its earlier parts.
    EXPECT_EQ(shown.find("ABCDEF"), std::string::npos);
    EXPECT_EQ(shown.substr(shown.size() - 4), "1234");
    // A token file someone widened is narrowed before it is read.
    ::chmod(tokenPath.c_str(), 0644);
    ASSERT_FALSE(Failed(KsefUstawienia::LoadToken(tokenPath)));
    ASSERT_EQ(::stat(tokenPath.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // A missing token file is a failure, not an empty token.
    EXPECT_TRUE(Failed(KsefUstawienia::LoadToken(dir.File("none"))));
}

} // namespace
