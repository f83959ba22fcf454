/*
 * Checks how the configuration is saved to and loaded from its tagged file. The expected bytes are
 * built by hand from the test helpers and compared with what SaveToFile writes, or written out
 * damaged, shortened or reordered and given to LoadFromFile. Loading goes item by item into the
 * object it is called on, so the tests set members to odd values beforehand to see which were
 * touched. A wrong header leaves the object as it was, while a fault inside the body keeps the
 * items read before it.
 */
#include "core/KLConfig.h"

#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The body of a default configuration, item by item as it stands in the file.
std::string DefaultBody() {
    // A number item is a four-letter name and a word; an empty text item is a name and a length
    // word. Each of the 13 items so takes 8 bytes and the body 104. The order counts: saved files
    // are compared with it byte for byte, and the cut test below works out from it which item ends
    // where.
    return "fNum" + Word(1) + Item("sNaz", "") + Item("sAdr", "") + Item("sKdP", "") +
           Item("sMia", "") + Item("sNID", "") + Item("sBnk", "") + Item("sKnt", "") +
           Item("fMie", "") + "dTow" + Word(1) + "dKon" + Word(1) + "dKod" + Word(1) + "uKod" +
           Word(1);
}

void ExpectDefaults(const KLConfig& c) {
    EXPECT_EQ(c.fNum, 1);
    for (const KLString* s :
         {&c.sNaz, &c.sAdr, &c.sKdP, &c.sMia, &c.sNID, &c.sBnk, &c.sKnt, &c.fMie})
        EXPECT_EQ(s->length, 0);
    EXPECT_EQ(c.dTow, 1);
    EXPECT_EQ(c.dKon, 1);
    EXPECT_EQ(c.dKod, 1);
    EXPECT_EQ(c.uKod, 1);
}

// Runs in a fresh working directory, as the program does with its ".kalmeno".
class KLConfigInWorkingDirectory : public ::testing::Test {
protected:
    // The old directory has to be noted before the change, since TearDown needs it to get back.
    void SetUp() override {
        char buffer[4096];
        ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
        previous = buffer;
        ASSERT_EQ(chdir(dir.path.c_str()), 0);
    }
    // The working directory belongs to the whole process, so without this step the tests that run
    // later would start in this test's folder. TearDown runs before the members are destroyed, so
    // the process has left the folder by the time dir goes away.
    void TearDown() override { ASSERT_EQ(chdir(previous.c_str()), 0); }

    TempDir dir;
    std::string previous;
};

TEST_F(KLConfigInWorkingDirectory, NoFileKeepsDefaults) {
    KLConfig config;
    ExpectDefaults(config);
    // The fresh folder has no ".kalmeno" at all: a first start gives false and leaves a usable
    // configuration.
    EXPECT_FALSE(config.LoadFromFile());
    ExpectDefaults(config);
}

TEST_F(KLConfigInWorkingDirectory, DefaultConfigurationIs116Bytes) {
    // Without an argument SaveToFile writes to ".kalmeno/config.dat" under the working directory,
    // so the folder is made first.
    ASSERT_EQ(mkdir(".kalmeno", 0755), 0);
    KLConfig config;
    ASSERT_TRUE(config.SaveToFile());
    const std::string bytes = ReadBytes(dir.File(".kalmeno/config.dat"));
    // The body's 104 bytes and a header of 12 make 116.
    EXPECT_EQ(bytes.size(), 116u);
    EXPECT_EQ(bytes, DataFile("conf", 1, DefaultBody()));

    KLConfig loaded;
    // A value other than the default shows that the load really wrote the member; otherwise an
    // untouched object would pass too.
    loaded.fNum = 9;
    EXPECT_TRUE(loaded.LoadFromFile());
    ExpectDefaults(loaded);
}

TEST(KLConfig, EveryMemberSurvivesSaveAndLoad) {
    TempDir dir;
    const std::string path = dir.File("config.dat");
    KLConfig config;
    config.fNum = 12345;
    config.sNaz = "Zakład Stolarski \"Dąb\" s.c.";
    config.sAdr = "ul. Źródlana 7/3";
    config.sKdP = "30-001";
    config.sMia = "Kraków";
    config.sNID = "677-00-12-345";
    config.sBnk = "Bank Śląski";
    config.sKnt = "12 1050 0000 0000 0000 1234 5678";
    config.fMie = "Wieliczka";
    config.dTow = 0;
    config.dKon = 2;
    config.dKod = 1;
    config.uKod = 0;
    ASSERT_TRUE(config.SaveToFile(path.c_str()));

    KLConfig loaded;
    ASSERT_TRUE(loaded.LoadFromFile(path.c_str()));
    EXPECT_EQ(loaded.fNum, 12345);
    EXPECT_STREQ(loaded.sNaz.data, "Zakład Stolarski \"Dąb\" s.c.");
    EXPECT_STREQ(loaded.sAdr.data, "ul. Źródlana 7/3");
    EXPECT_STREQ(loaded.sKdP.data, "30-001");
    EXPECT_STREQ(loaded.sMia.data, "Kraków");
    EXPECT_STREQ(loaded.sNID.data, "677-00-12-345");
    EXPECT_STREQ(loaded.sBnk.data, "Bank Śląski");
    EXPECT_STREQ(loaded.sKnt.data, "12 1050 0000 0000 0000 1234 5678");
    EXPECT_STREQ(loaded.fMie.data, "Wieliczka");
    EXPECT_EQ(loaded.dTow, 0);
    EXPECT_EQ(loaded.dKon, 2) << "stored as it is; only 1 counts as on";
    EXPECT_EQ(loaded.dKod, 1);
    EXPECT_EQ(loaded.uKod, 0);
}

TEST(KLConfig, ItemsLoadInAnyOrderAndMissingOnesStay) {
    TempDir dir;
    const std::string path = dir.File("config.dat");
    const struct {
        const char* what;
        std::string body;
    } cases[] = {
        {"written before the uKod switch existed",
         DefaultBody().substr(0, DefaultBody().size() - 8)},
        {"reordered, some missing", "dKon" + Word(0) + Item("sMia", "Gdańsk") + "fNum" + Word(40)},
        {"empty body", ""},
    };
    // The first body lacks its last 8 bytes, which are the whole uKod item, so it still ends on an
    // item boundary. A missing item is no error, and even a body of no items loads true.
    for (const auto& c : cases) {
        WriteBytes(path, DataFile("conf", 1, c.body));
        KLConfig config;
        config.uKod = 5; // to see that a missing item leaves the member as it was
        EXPECT_TRUE(config.LoadFromFile(path.c_str())) << c.what;
        EXPECT_EQ(config.uKod, 5) << c.what;
    }
    WriteBytes(path, DataFile("conf", 1, cases[0].body));
    // With nothing set beforehand, the item missing from the file leaves the built-in uKod of 1,
    // so an older file behaves as a default one.
    KLConfig old;
    ASSERT_TRUE(old.LoadFromFile(path.c_str()));
    ExpectDefaults(old);

    KLConfig config;
    WriteBytes(path, DataFile("conf", 1, cases[1].body));
    ASSERT_TRUE(config.LoadFromFile(path.c_str()));
    EXPECT_EQ(config.fNum, 40);
    EXPECT_EQ(config.dKon, 0);
    EXPECT_STREQ(config.sMia.data, "Gdańsk");
    EXPECT_EQ(config.dTow, 1);
    EXPECT_EQ(config.sNaz.length, 0);
}

TEST(KLConfig, ForeignFilesChangeNothing) {
    TempDir dir;
    const std::string path = dir.File("config.dat");
    // Both items differ from the defaults, so a load that read the body before refusing the
    // version or the file's name would show up in ExpectDefaults.
    const std::string body = "fNum" + Word(77) + Item("sNaz", "Firma");
    for (const std::string& bytes : {DataFile("conf", 2, body), DataFile("conf", 0, body),
                                     DataFile("FVAT", 1, body), std::string("conf")}) {
        WriteBytes(path, bytes);
        KLConfig config;
        EXPECT_FALSE(config.LoadFromFile(path.c_str()));
        ExpectDefaults(config);
    }
}

TEST(KLConfig, UnknownItemStopsLoadKeepingWhatWasRead) {
    TempDir dir;
    const std::string path = dir.File("config.dat");
    // The unknown name stands between items that are well formed. Reading stops there, so the
    // postal code and the dTow of 0 after it are not taken, though they could be read. A false
    // result therefore does not mean an unchanged object.
    const std::string body = "fNum" + Word(8) + Item("sNaz", "Firma") + Item("sAdr", "Polna 1") +
                             "xxxx" + Item("sKdP", "00-950") + "dTow" + Word(0);
    WriteBytes(path, DataFile("conf", 1, body));
    KLConfig config;
    EXPECT_FALSE(config.LoadFromFile(path.c_str()));
    EXPECT_EQ(config.fNum, 8);
    EXPECT_STREQ(config.sNaz.data, "Firma");
    EXPECT_STREQ(config.sAdr.data, "Polna 1");
    EXPECT_EQ(config.sKdP.length, 0);
    EXPECT_EQ(config.dTow, 1);
}

// A body cut inside an item: the load fails there and that member keeps its value, so a lost
// word never turns the next invoice number or a switch into 0. Every cut of a saved file is
// tried; only the whole body loads true.
TEST(KLConfig, CutBodyNeverZeroesMembers) {
    TempDir dir;
    const std::string path = dir.File("config.dat");
    const std::string body = DefaultBody();
    for (size_t cut = 0; cut <= body.size(); ++cut) {
        WriteBytes(path, DataFile("conf", 1, body.substr(0, cut)));
        KLConfig config;
        config.fNum = 500;
        config.dTow = config.dKon = config.dKod = config.uKod = 7;
        config.sNaz = "stara";
        const bool loaded = config.LoadFromFile(path.c_str());
        // Every item of a default configuration is 8 bytes long.
        EXPECT_EQ(loaded, cut % 8 == 0) << cut;
        // An item takes effect only once its last byte is there. A cut at 12 gives fNum its 1 from
        // bytes 0 to 7, then finds sNaz without its length word, so the load is false and "stara"
        // stays. At 16 the length of 0 is read and sNaz becomes empty; uKod, the last item, needs
        // all 104.
        EXPECT_EQ(config.fNum, cut >= 8 ? 1 : 500) << cut;
        EXPECT_EQ(config.uKod, cut >= 104 ? 1 : 7) << cut;
        EXPECT_STREQ(config.sNaz.data, cut >= 16 ? "" : "stara") << cut;
    }
    // The header may also lie about the body: such a file is refused whole.
    WriteBytes(path, DataFile("conf", 1, body).substr(0, 60));
    // Sixty bytes are the header and 48 of the body, exactly six whole items. The loop above loads
    // those same 48 bytes when the header fits them, so here only the header, still made for 104,
    // can be the reason for the refusal.
    KLConfig config;
    EXPECT_FALSE(config.LoadFromFile(path.c_str()));
    ExpectDefaults(config);
}

} // namespace

namespace {

// The correction number series is written only once it differs from the defaults, after the
// 18 items of old, and loads back; a file of old has the defaults.
TEST(KLConfig, CorrectionSeriesIsAddedAfterTheOldItemsOnlyWhenUsed) {
    TempDir dir;
    const std::string path = dir.File("config.dat");
    KLConfig c;
    ASSERT_TRUE(c.SaveToFile(path.c_str()));
    EXPECT_EQ(ReadBytes(path), DataFile("conf", 1, DefaultBody()));
    // Both members now differ from their defaults, and their items must follow the old ones, whose
    // bytes stay exactly as before.
    c.kNum = 12;
    c.kFmt = KLString("K/%i/%i");
    ASSERT_TRUE(c.SaveToFile(path.c_str()));
    EXPECT_EQ(ReadBytes(path),
              DataFile("conf", 1, DefaultBody() + "kNum" + Word(12) + Item("kFmt", "K/%i/%i")));
    KLConfig back;
    ASSERT_TRUE(back.LoadFromFile(path.c_str()));
    EXPECT_EQ(back.kNum, 12);
    EXPECT_STREQ(back.kFmt.data, "K/%i/%i");
    // This replaces the file that held the series, so the defaults checked below come from the new
    // object and not from the file.
    WriteBytes(path, DataFile("conf", 1, DefaultBody()));
    KLConfig old;
    ASSERT_TRUE(old.LoadFromFile(path.c_str()));
    EXPECT_EQ(old.kNum, 1);
    EXPECT_STREQ(old.kFmt.data, "KOR/%05i/%04i");
}

} // namespace
