/*
 * Tests the preference store against real files in a throwaway folder. The fixture points
 * XDG_CONFIG_HOME at a fresh temporary folder for each test, so the store file is
 * `<temp>/tinselgrove/wqGlimmerbaySS.ini`. A typical test writes raw text there and constructs a
 * SettingsStore, which reads the file and reports problems on stderr as it is built. It then calls
 * LoadPreferences, ReadPreferences or SavePreferences with a SETTINGS record and a main-monitor
 * flag, and checks both the record and the bytes left on disk. The cases cover the version reset
 * rule, per-key checks, atomic replacement, corrupt and unreadable files, read-only stores, and
 * saves killed part-way through.
 */
#include "host/SettingsStore.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Points XDG_CONFIG_HOME at a fresh folder for one test and restores it afterwards.
class SettingsStoreTest : public ::testing::Test {
  protected:
    // The old value is kept so TearDown can restore it, and the tinselgrove folder is created
    // because most tests write into it at once.
    void SetUp() override {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        hadOld_ = old != nullptr;
        if (old)
            old_ = old;
        setenv("XDG_CONFIG_HOME", dir_.path().c_str(), 1);
        fs::create_directories(folder());
    }
    void TearDown() override {
        if (hadOld_)
            setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }
    std::string folder() const { return dir_.path() + "/tinselgrove"; }
    std::string storeFile() const { return folder() + "/wqGlimmerbaySS.ini"; }
    void WriteStore(const std::string& text) const {
        dir_.Write("tinselgrove/wqGlimmerbaySS.ini", text);
    }
    std::string ReadStore() const {
        auto bytes = dir_.Read("tinselgrove/wqGlimmerbaySS.ini");
        return std::string(bytes.begin(), bytes.end());
    }
    // Returns 0 when the path cannot be examined.
    static ino_t Inode(const std::string& path) {
        struct stat st {};
        return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
    }

    tgtest::TempDir dir_;
    bool hadOld_ = false;
    std::string old_;
};

// A record whose every field differs from the defaults, so a load visibly overwrites it.
SETTINGS Scrambled() {
    SETTINGS s;
    s.NUM_SNOW = -7;
    s.TRAILLENGTH = -7;
    s.WANTTRAIL = false;
    s.WANTSNOW = false;
    s.BGTYPE = -7;
    s.WANTSOUND = false;
    s.PLAYMUSIC = true;
    s.SelectedTune = -7;
    return s;
}

// The defaults a reset gives: 3000 flakes, a trail of 20, background 1, tune 58, music off, and
// the main-monitor flag off.
void ExpectDefaults(const SETTINGS& s, bool mainMonitorOnly) {
    EXPECT_EQ(s.NUM_SNOW, 3000);
    EXPECT_EQ(s.TRAILLENGTH, 20);
    EXPECT_TRUE(s.WANTTRAIL);
    EXPECT_TRUE(s.WANTSNOW);
    EXPECT_EQ(s.BGTYPE, 1);
    EXPECT_TRUE(s.WANTSOUND);
    EXPECT_FALSE(s.PLAYMUSIC);
    EXPECT_EQ(s.SelectedTune, 58);
    EXPECT_FALSE(mainMonitorOnly);
}

TEST_F(SettingsStoreTest, PathFollowsXdgConfigHome) {
    // The path is `$XDG_CONFIG_HOME/tinselgrove/<name>.ini`, and a default-constructed store uses
    // the name wqGlimmerbaySS.
    EXPECT_EQ(SettingsStore::PathFor("wqGlimmerbaySS"), storeFile());
    EXPECT_EQ(SettingsStore().path(), storeFile());

    setenv("HOME", "/home/someone", 1);
    // Without XDG_CONFIG_HOME the path falls back to `$HOME/.config`.
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(SettingsStore::PathFor("m"), "/home/someone/.config/tinselgrove/m.ini");
    setenv("XDG_CONFIG_HOME", "relative/dir", 1); // not absolute: ignored
    EXPECT_EQ(SettingsStore::PathFor("m"), "/home/someone/.config/tinselgrove/m.ini");
}

TEST_F(SettingsStoreTest, EmptyStoreIsResetToTheDefaults) {
    fs::remove_all(folder()); // first run: not even the folder exists
    SettingsStore store;
    SETTINGS s = Scrambled();
    bool mainOnly = true;
    // With nothing stored, the load gives the defaults and writes them out, so reading the file
    // again must find every key in kPreferenceKeys with its default value and version "1.0".
    ASSERT_TRUE(LoadPreferences(store, &s, &mainOnly));
    ExpectDefaults(s, mainOnly);

    SettingsStore reread;
    EXPECT_EQ(reread.StringForKey("version"), "1.0");
    for (const PreferenceKey& key : kPreferenceKeys) {
        ASSERT_TRUE(reread.HasKey(key.key)) << key.key;
        // Booleans are widened to 0 or 1 so both kinds compare against the same int64_t default.
        const int64_t stored = key.type == PreferenceKey::Type::Bool
                                   ? reread.BoolForKey(key.key)
                                   : reread.IntegerForKey(key.key);
        EXPECT_EQ(stored, key.defaultValue) << key.key;
    }
}

TEST_F(SettingsStoreTest, VersionRule) {
    struct Case {
        const char* version; // nullptr: no "version" key
        bool reset;
    };
    // Only exactly "1.0" keeps a store: a missing key, an older version, an empty value or a
    // trailing space all reset it to the defaults and rewrite the file.
    const Case cases[] = {
        {nullptr, true}, {"0.9", true}, {"", true}, {"1.0 ", true}, {"1.0", false}};
    for (const Case& c : cases) {
        std::string text = "[wqGlimmerbaySS]\nNumSnow=500\nBGType=0\n";
        if (c.version)
            text += std::string("version=") + c.version + "\n";
        WriteStore(text);
        SettingsStore store;
        SETTINGS s = Scrambled();
        bool mainOnly = true;
        ASSERT_TRUE(LoadPreferences(store, &s, &mainOnly));
        const std::string label = c.version ? c.version : "(none)";
        if (c.reset) {
            ExpectDefaults(s, mainOnly);
            EXPECT_EQ(SettingsStore().IntegerForKey("NumSnow"), 3000) << label;
            EXPECT_EQ(SettingsStore().StringForKey("version"), "1.0") << label;
        } else {
            EXPECT_EQ(s.NUM_SNOW, 500);
            EXPECT_EQ(s.BGTYPE, 0); // fog is kept
            // A current store is left byte for byte as it was.
            EXPECT_EQ(ReadStore(), text) << "a current store is not rewritten";
        }
    }
}

TEST_F(SettingsStoreTest, CurrentStoreIsTakenAsItIs) {
    // Absent keys read NO / 0; integers keep their low 32 bits where the record is 32-bit.
    WriteStore("[wqGlimmerbaySS]\nversion=1.0\nSelectedTune=12\nTrailLength=7\n"
               "NumSnow=99999\nBGType=4294967296\nWantSnow=true\nPlayMusic=false\n");
    SettingsStore store;
    SETTINGS s = Scrambled();
    bool mainOnly = true;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(LoadPreferences(store, &s, &mainOnly));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(s.SelectedTune, 12);
    EXPECT_EQ(s.TRAILLENGTH, 7);
    EXPECT_EQ(s.NUM_SNOW, 99999);
    EXPECT_EQ(s.BGTYPE, 0);
    EXPECT_TRUE(s.WANTSNOW);
    EXPECT_FALSE(s.PLAYMUSIC);
    // WantSound is absent, so it reads false even though its default is true.
    EXPECT_FALSE(s.WANTSOUND);
    EXPECT_FALSE(s.WANTTRAIL);
    EXPECT_FALSE(mainOnly);
}

TEST_F(SettingsStoreTest, EachBadValueTakesItsDefaultWithOneMessageNamingTheKey) {
    struct Case {
        const char* line;
        const char* key;
    };
    // Each case is a non-number, a value one step past a bound, or a word that is not a boolean.
    const Case cases[] = {
        {"NumSnow=lots", "NumSnow"},
        {"NumSnow=100001", "NumSnow"},
        {"NumSnow=-1", "NumSnow"},
        {"TrailLength=1001", "TrailLength"},
        {"TrailLength=abc", "TrailLength"},
        {"BGType=5", "BGType"},
        {"SelectedTune=99", "SelectedTune"},
        {"SelectedTune=-1", "SelectedTune"},
        {"WantSound=yes", "WantSound"},
        {"PlayMusic=maybe", "PlayMusic"},
        {"MainMonitorOnly=2", "MainMonitorOnly"},
    };
    for (const Case& c : cases) {
        // Every key in the base text has a non-default value, so the single reset is visible. The
        // bad line comes after it, and the expectations require a later duplicate such as a second
        // NumSnow to replace the earlier value.
        WriteStore(std::string("[wqGlimmerbaySS]\nversion=1.0\nNumSnow=10\nTrailLength=5\n"
                               "BGType=0\nSelectedTune=3\nWantSound=false\nPlayMusic=true\n"
                               "MainMonitorOnly=true\n") +
                   c.line + "\n");
        testing::internal::CaptureStderr();
        SettingsStore store;
        SETTINGS s = Scrambled();
        bool mainOnly = false;
        ASSERT_TRUE(LoadPreferences(store, &s, &mainOnly));
        const std::string err = testing::internal::GetCapturedStderr();
        // Exactly one line, naming the key; the key has its default, the others their values.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.line << ": " << err;
        EXPECT_NE(err.find(c.key), std::string::npos) << err;
        // The expectation starts from the base values; WantTrail and WantSnow are not in the base
        // text and are not checked.
        SETTINGS expected;
        expected.NUM_SNOW = 10;
        expected.TRAILLENGTH = 5;
        expected.BGTYPE = 0;
        expected.SelectedTune = 3;
        expected.WANTSOUND = false;
        expected.PLAYMUSIC = true;
        bool expectedMain = true;
        for (const PreferenceKey& k : kPreferenceKeys) {
            if (std::string(k.key) != c.key)
                continue;
            // A fresh record supplies the default for the one bad key; the main-monitor flag's
            // default is false.
            SETTINGS d;
            if (std::string(c.key) == "MainMonitorOnly")
                expectedMain = false;
            else if (std::string(c.key) == "NumSnow")
                expected.NUM_SNOW = d.NUM_SNOW;
            else if (std::string(c.key) == "TrailLength")
                expected.TRAILLENGTH = d.TRAILLENGTH;
            else if (std::string(c.key) == "BGType")
                expected.BGTYPE = d.BGTYPE;
            else if (std::string(c.key) == "SelectedTune")
                expected.SelectedTune = d.SelectedTune;
            else if (std::string(c.key) == "WantSound")
                expected.WANTSOUND = d.WANTSOUND;
            else if (std::string(c.key) == "PlayMusic")
                expected.PLAYMUSIC = d.PLAYMUSIC;
        }
        EXPECT_EQ(s.NUM_SNOW, expected.NUM_SNOW) << c.line;
        EXPECT_EQ(s.TRAILLENGTH, expected.TRAILLENGTH) << c.line;
        EXPECT_EQ(s.BGTYPE, expected.BGTYPE) << c.line;
        EXPECT_EQ(s.SelectedTune, expected.SelectedTune) << c.line;
        EXPECT_EQ(s.WANTSOUND, expected.WANTSOUND) << c.line;
        EXPECT_EQ(s.PLAYMUSIC, expected.PLAYMUSIC) << c.line;
        EXPECT_EQ(mainOnly, expectedMain) << c.line;
    }
}

TEST_F(SettingsStoreTest, WhatALoadGivesSavesAndLoadsBackTheSame) {
    // Absent keys read 0 (no trail points, no flakes); saving that must not turn into a
    // complaint and a default on the next load.
    WriteStore("[wqGlimmerbaySS]\nversion=1.0\nNumSnow=8589934597\n");
    SETTINGS first;
    bool mainOnly = true;
    {
        testing::internal::CaptureStderr();
        SettingsStore store;
        ASSERT_TRUE(LoadPreferences(store, &first, &mainOnly));
        // Whatever the first load prints is thrown away; only the second load must stay silent.
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(SavePreferences(store, first, mainOnly));
    }
    EXPECT_EQ(first.TRAILLENGTH, 0);
    testing::internal::CaptureStderr();
    SettingsStore store;
    SETTINGS again = Scrambled();
    bool mainAgain = !mainOnly;
    ASSERT_TRUE(LoadPreferences(store, &again, &mainAgain));
    // Loading what was saved must give no message, so 0 must be an accepted trail length.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(again.TRAILLENGTH, first.TRAILLENGTH);
    EXPECT_EQ(again.NUM_SNOW, first.NUM_SNOW);
    EXPECT_EQ(again.BGTYPE, first.BGTYPE);
    EXPECT_EQ(again.SelectedTune, first.SelectedTune);
    EXPECT_EQ(mainAgain, mainOnly);
}

TEST_F(SettingsStoreTest, ADamagedFileIsReportedByLineNumberWithItsTextEscaped) {
    WriteStore("[wqGlimmerbaySS]\nversion=1.0\n\x01\x02\x1b[2Jbinary\xff\n");
    testing::internal::CaptureStderr();
    SettingsStore store;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("line 3"), std::string::npos) << err;
    // Bytes that cannot be printed appear as `\xNN`, as with 0x01 becoming "\x01", while printable
    // text stays as it is, so every character of stderr is printable ASCII or a newline.
    EXPECT_NE(err.find("\\x01\\x02\\x1b[2Jbinary\\xff"), std::string::npos) << err;
    for (const char c : err)
        EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7f)) << "raw byte " << int(c) << ": " << err;
    // Section headers, lines starting with '#', blank lines and key=value lines are all accepted,
    // giving an empty string; lines are numbered from 1.
    EXPECT_EQ(DescribeBadLine("[g]\n# note\n\nk=v\n"), "");
    EXPECT_EQ(DescribeBadLine("[g]\nno equals\n"), "line 2: \"no equals\"");
    EXPECT_EQ(DescribeBadLine("[open\n"), "line 1: \"[open\"");
}

TEST_F(SettingsStoreTest, AReadOnlyStoreNeitherResetsNorMovesNorWrites) {
    // No file: the defaults, and still no file.
    {
        SettingsStore store = SettingsStore::ReadOnly();
        SETTINGS s = Scrambled();
        bool mainOnly = true;
        // ReadPreferences fills the record with defaults but, unlike a load, writes nothing.
        ReadPreferences(store, &s, &mainOnly);
        ExpectDefaults(s, mainOnly);
        // A read-only store refuses to synchronise, so no file appears.
        EXPECT_FALSE(store.Synchronize());
        EXPECT_FALSE(fs::exists(storeFile()));
    }
    // A damaged file stays where it is, byte for byte.
    const std::string garbage = "[wqGlimmerbaySS\n\xff";
    WriteStore(garbage);
    testing::internal::CaptureStderr();
    SettingsStore store = SettingsStore::ReadOnly();
    SETTINGS s;
    bool mainOnly = false;
    ReadPreferences(store, &s, &mainOnly);
    // The damage is reported but nothing is moved aside.
    EXPECT_NE(testing::internal::GetCapturedStderr().find("damaged"), std::string::npos);
    EXPECT_EQ(ReadStore(), garbage);
    EXPECT_FALSE(fs::exists(storeFile() + ".corrupt"));
}

TEST_F(SettingsStoreTest, SaveWritesTheNineKeysAndOverridesStayInMemory) {
    SettingsStore store;
    SETTINGS s;
    bool mainOnly = false;
    ASSERT_TRUE(LoadPreferences(store, &s, &mainOnly));

    // A one-run override changes only the record.
    s.BGTYPE = 0;
    {
        SETTINGS again;
        bool m = true;
        SettingsStore fresh;
        ASSERT_TRUE(LoadPreferences(fresh, &again, &m));
        // The background change was never saved, so a fresh store still reads 1.
        EXPECT_EQ(again.BGTYPE, 1);
    }

    s.NUM_SNOW = 123;
    s.TRAILLENGTH = 45;
    s.WANTTRAIL = false;
    s.WANTSNOW = false;
    s.WANTSOUND = false;
    s.PLAYMUSIC = true;
    s.SelectedTune = 7;
    // All eight record fields and the main-monitor flag are saved, and a fresh store must load
    // each back.
    ASSERT_TRUE(SavePreferences(store, s, true));

    SettingsStore fresh;
    SETTINGS loaded = Scrambled();
    bool m = false;
    ASSERT_TRUE(LoadPreferences(fresh, &loaded, &m));
    EXPECT_EQ(loaded.NUM_SNOW, 123);
    EXPECT_EQ(loaded.TRAILLENGTH, 45);
    EXPECT_FALSE(loaded.WANTTRAIL);
    EXPECT_FALSE(loaded.WANTSNOW);
    EXPECT_EQ(loaded.BGTYPE, 0);
    EXPECT_FALSE(loaded.WANTSOUND);
    EXPECT_TRUE(loaded.PLAYMUSIC);
    EXPECT_EQ(loaded.SelectedTune, 7);
    EXPECT_TRUE(m);
}

TEST_F(SettingsStoreTest, SaveReplacesTheFileAtomically) {
    WriteStore("[wqGlimmerbaySS]\nversion=1.0\nNumSnow=10\n");
    const std::string oldText = ReadStore();
    // A second name for the old file: an in-place rewrite would show through it.
    const std::string link = dir_.path() + "/old-link";
    // A hard link shares the file's inode, so an in-place rewrite would show through it, while a
    // rename leaves it holding the old text.
    ASSERT_EQ(::link(storeFile().c_str(), link.c_str()), 0);
    const ino_t before = Inode(storeFile());

    SettingsStore store;
    SETTINGS s;
    s.NUM_SNOW = 99;
    ASSERT_TRUE(SavePreferences(store, s, false));

    EXPECT_NE(Inode(storeFile()), before) << "the new file is renamed into place";
    auto linked = dir_.Read("old-link");
    EXPECT_EQ(std::string(linked.begin(), linked.end()), oldText);
    EXPECT_EQ(SettingsStore().IntegerForKey("NumSnow"), 99);
    int entries = 0;
    for (const auto& e : fs::directory_iterator(folder())) {
        (void)e;
        ++entries;
    }
    // Only the store itself remains in the folder; the link lives one level up.
    EXPECT_EQ(entries, 1) << "no temporary file is left behind";
}

TEST_F(SettingsStoreTest, LeftoverTemporaryFileOfACrashedSaveIsIgnored) {
    WriteStore("[wqGlimmerbaySS]\nversion=1.0\nNumSnow=10\n");
    // A truncated file with a temporary-looking name next to the store; the load must read only
    // the store's own name.
    dir_.Write("tinselgrove/wqGlimmerbaySS.ini.K3J9QZ", "[wqGlimmerbaySS]\nversion=1.0\nNumS");
    SettingsStore store;
    SETTINGS s;
    bool m = false;
    ASSERT_TRUE(LoadPreferences(store, &s, &m));
    EXPECT_EQ(s.NUM_SNOW, 10);
}

TEST_F(SettingsStoreTest, UnwritableStoreFailsAndKeepsTheRecord) {
    // A plain file where the folder should be: nothing can be saved.
    fs::remove_all(folder());
    // A plain file where the folder should go makes every write fail.
    dir_.Write("tinselgrove", "not a folder");
    SettingsStore store;
    SETTINGS s = Scrambled();
    bool mainOnly = true;
    testing::internal::CaptureStderr();
    // The load reports failure yet still fills the record with defaults.
    EXPECT_FALSE(LoadPreferences(store, &s, &mainOnly));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("preferences"), std::string::npos) << err;
    ExpectDefaults(s, mainOnly);
    // Saving fails too, and the plain file keeps its text.
    EXPECT_FALSE(SavePreferences(store, s, false));
    auto bytes = dir_.Read("tinselgrove");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "not a folder");
}

TEST_F(SettingsStoreTest, CorruptStoreIsMovedAsideReportedOnceAndTreatedAsEmpty) {
    // A key before any section, an unterminated header and stray bytes.
    const std::string garbage = "NumSnow=500\n[unterminated\n\xff\xfe";
    for (int round = 0; round < 2; ++round) {
        WriteStore(garbage);
        testing::internal::CaptureStderr();
        SettingsStore store;
        SETTINGS s = Scrambled();
        bool mainOnly = true;
        ASSERT_TRUE(LoadPreferences(store, &s, &mainOnly));
        const std::string err = testing::internal::GetCapturedStderr();

        ExpectDefaults(s, mainOnly);
        // The second round finds ".corrupt" already taken, so its copy goes to ".corrupt.1".
        const std::string aside = storeFile() + (round == 0 ? ".corrupt" : ".corrupt.1");
        EXPECT_EQ(store.movedAsidePath(), aside);
        auto kept = dir_.Read("tinselgrove/" + fs::path(aside).filename().string());
        EXPECT_EQ(std::string(kept.begin(), kept.end()), garbage) << "kept, not deleted";
        EXPECT_NE(err.find(aside), std::string::npos) << err;
        // The first and last positions of "damaged" match only if it appears at most once.
        EXPECT_EQ(err.find("damaged"), err.rfind("damaged")) << "reported once: " << err;
        // After moving the file aside the store is reset, with version "1.0" on disk.
        EXPECT_EQ(SettingsStore().StringForKey("version"), "1.0");
    }
    // The reset store is clean: a later run reports nothing.
    testing::internal::CaptureStderr();
    SettingsStore later;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The path is empty when nothing was moved aside.
    EXPECT_TRUE(later.movedAsidePath().empty());
}

} // namespace

namespace {

// A folder at the store's path: the load fails with "cannot read preferences", gives defaults,
// refuses to save, and moves nothing aside.
TEST_F(SettingsStoreTest, UnreadableStoreIsNeverOverwritten) {
    // Something that exists but cannot be read as a file (here a folder in its place).
    fs::create_directories(storeFile() + "/inside");
    testing::internal::CaptureStderr();
    SettingsStore store;
    SETTINGS s = Scrambled();
    bool mainOnly = true;
    EXPECT_FALSE(LoadPreferences(store, &s, &mainOnly));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("cannot read preferences"), std::string::npos) << err;
    ExpectDefaults(s, mainOnly);
    EXPECT_FALSE(SavePreferences(store, s, false));
    EXPECT_TRUE(fs::is_directory(storeFile() + "/inside"));
    EXPECT_TRUE(store.movedAsidePath().empty());
}

TEST_F(SettingsStoreTest, ChoicesSavedWithoutALoadSurviveTheNextLoad) {
    // An empty file, and an old-version store that a load would reset: a save made without any
    // load must still survive the next load.
    for (const char* stored : {"", "[wqGlimmerbaySS]\nversion=0.9\nNumSnow=5\n"}) {
        WriteStore(stored);
        SettingsStore store; // saved straight away, as a dialog run on its own might
        SETTINGS s;
        s.NUM_SNOW = 77;
        s.BGTYPE = 0;
        ASSERT_TRUE(SavePreferences(store, s, true));

        SettingsStore fresh;
        SETTINGS loaded;
        bool mainOnly = false;
        ASSERT_TRUE(LoadPreferences(fresh, &loaded, &mainOnly));
        EXPECT_EQ(loaded.NUM_SNOW, 77) << stored;
        EXPECT_EQ(loaded.BGTYPE, 0);
        EXPECT_TRUE(mainOnly);
    }
}

// The dialog's save (its record into the store, the store synchronised) killed with SIGKILL at
// random moments, over and over: the key file is always the old save or the new one, whole.
TEST_F(SettingsStoreTest, SaveKilledAtAnyMomentLeavesTheOldFileOrTheNewWhole) {
    // `first` keeps the defaults and `second` differs in several fields, so the two saved texts
    // differ.
    SETTINGS first, second;
    second.NUM_SNOW = 54321;
    second.TRAILLENGTH = 7;
    second.BGTYPE = 0;
    second.SelectedTune = 12;
    second.PLAYMUSIC = true;
    // The two files exactly as whole saves write them.
    auto saved = [this](const SETTINGS& s, bool mainOnly) {
        SettingsStore store;
        EXPECT_TRUE(SavePreferences(store, s, mainOnly));
        return ReadStore();
    };
    const std::string texts[2] = {saved(first, false), saved(second, true)};
    ASSERT_NE(texts[0], texts[1]);

    // The seed is printed with any failure so a failing run can be repeated.
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    int sawEach[2] = {0, 0};
    for (int round = 0; round < 200; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            SettingsStore store;
            // The child saves the two records in turn until it is killed; the loop has no exit, so
            // it never returns into the test framework.
            for (unsigned i = 0;; ++i) {
                SavePreferences(store, i % 2 ? second : first, i % 2 != 0);
            }
        }
        // Waits 0 to 19999 microseconds before the kill.
        usleep(random() % 20000);
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round;
        const std::string now = ReadStore();
        // The file must be exactly one of the two whole saves, never a mixture or a cut-off text.
        ASSERT_TRUE(now == texts[0] || now == texts[1]) << "round " << round << ":\n" << now;
        // Counts which save was found: index 1 for the second record's text.
        ++sawEach[now == texts[1]];
    }
    // Both saves were cut off in the middle of the other's many times.
    EXPECT_GT(sawEach[0], 0);
    // Each text must have been found at least once over the 200 rounds.
    EXPECT_GT(sawEach[1], 0);
    // What a killed save leaves is only its temporary file, which no load reads.
    SettingsStore store;
    SETTINGS loaded;
    bool mainOnly = false;
    testing::internal::CaptureStderr();
    // The load must stay silent and move nothing aside, so whatever temporary files are left over
    // are not read.
    ASSERT_TRUE(LoadPreferences(store, &loaded, &mainOnly));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(store.movedAsidePath().empty());
}

} // namespace
