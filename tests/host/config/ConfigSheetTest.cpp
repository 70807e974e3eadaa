/*
 * Drives the GTK settings sheet on an Xvfb display. The fixture seeds a store file with version
 * 1.0 and choices away from the defaults, then builds a ConfigSheet over the SETTINGS record, the
 * main-monitor flag and that store, recording each end callback's saved flag. Tests call
 * configureSheet before touching any control, change controls directly or click buttons found by
 * their mnemonic labels, and then compare the record, the store file's text or a freshly read
 * store. The stand-alone dialog is run through RunConfigDialog, with a timer that clicks Save once
 * its window is shown.
 */
#include "host/config/ConfigSheet.h"

#include "host/SettingsStore.h"
#include "host/TuneTable.h"
#include "host/config/ConfigDialog.h"

#include "TempDir.h"
#include "XvfbDisplay.h"

#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Registered during static initialisation so that the display exists before any test runs. gtest
// owns the environment, and the pointer is kept only so that the call runs.
const auto* const kXvfb = ::testing::AddGlobalTestEnvironment(new tgtest::XvfbDisplay);

// Runs pending GTK events until none are left, so queued work such as a close request is handled
// before the checks that follow.
void Pump() {
    while (gtk_events_pending())
        gtk_main_iteration();
}

// Finds a button of the window by its label, the way a user finds it.
GtkWidget* FindButton(GtkWidget* root, const char* label) {
    // Toggle buttons are skipped so that a check box never matches. Labels include their mnemonic
    // underscore, so callers pass '_Save', not 'Save'.
    if (GTK_IS_BUTTON(root) && !GTK_IS_TOGGLE_BUTTON(root)) {
        const char* l = gtk_button_get_label(GTK_BUTTON(root));
        if (l && std::string(l) == label)
            return root;
    }
    if (!GTK_IS_CONTAINER(root))
        return nullptr;
    // Searches container children depth-first and stops at the first match. The child list is a
    // fresh copy that must be freed, but the widgets in it are not freed.
    GList* children = gtk_container_get_children(GTK_CONTAINER(root));
    GtkWidget* found = nullptr;
    for (GList* c = children; c && !found; c = c->next)
        found = FindButton(GTK_WIDGET(c->data), label);
    g_list_free(children);
    return found;
}

void Click(GtkWidget* window, const char* label) {
    GtkWidget* button = FindButton(window, label);
    // A failed ASSERT here returns only from Click, so the calling test goes on after the failure
    // is recorded.
    ASSERT_NE(button, nullptr) << "no button " << label;
    gtk_button_clicked(GTK_BUTTON(button));
}

std::vector<std::string> ComboTitles(GtkWidget* combo) {
    std::vector<std::string> titles;
    GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(combo));
    GtkTreeIter it;
    for (bool ok = gtk_tree_model_get_iter_first(model, &it); ok;
         ok = gtk_tree_model_iter_next(model, &it)) {
        gchar* text = nullptr;
        // Column 0 holds the title. gtk_tree_model_get returns a copy, which is freed after use,
        // and a null title is recorded as an empty string.
        gtk_tree_model_get(model, &it, 0, &text, -1);
        titles.push_back(text ? text : "");
        g_free(text);
    }
    return titles;
}

bool On(GtkWidget* w) {
    return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w));
}
int Value(GtkWidget* w) {
    return gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(w));
}
int Active(GtkWidget* w) {
    return gtk_combo_box_get_active(GTK_COMBO_BOX(w));
}

class ConfigSheetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Without a display GTK cannot start, and the test stops here.
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
        // Any GTK warning or critical means the sheet misused a widget: fail loudly.
        g_log_set_always_fatal(
            static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING));
        storePath = dir.File("wqGlimmerbaySS.ini");
        // A store as a user might have it: version 1.0 and choices away from the defaults.
        settings.NUM_SNOW = 1234;
        settings.TRAILLENGTH = 77;
        settings.WANTTRAIL = false;
        settings.WANTSNOW = true;
        settings.BGTYPE = 0;
        settings.WANTSOUND = false;
        settings.PLAYMUSIC = true;
        settings.SelectedTune = 12;
        // Seeded true, away from its default, which the Defaults-then-Save test expects to come
        // back false.
        mainMonitorOnly = true;
        SettingsStore seed = SettingsStore::AtPath(storePath);
        seed.SetString("version", "1.0");
        // The seed must save successfully, or every later comparison against the file would
        // compare against nothing.
        ASSERT_TRUE(SavePreferences(seed, settings, mainMonitorOnly));
        // A second store object reads the file just written. The sheet keeps pointers to the
        // record, the flag and this store, so they must outlive it.
        store = std::make_unique<SettingsStore>(SettingsStore::AtPath(storePath));
        sheet = std::make_unique<ConfigSheet>(&settings, &mainMonitorOnly, store.get(), "");
        // Each end of the sheet appends its saved flag: true after Save, and false after Cancel or
        // after the window is closed.
        sheet->SetOnEnd([this](bool saved) { ends.push_back(saved); });
    }
    void TearDown() override {
        // The sheet is destroyed first, and its pending events run while the temporary folder and
        // the store still exist.
        sheet.reset();
        Pump();
    }
    std::string StoreText() {
        // Raw bytes of the store file, so a test can require that the file stayed byte for byte
        // the same.
        const auto bytes = dir.Read("wqGlimmerbaySS.ini");
        return std::string(bytes.begin(), bytes.end());
    }

    tgtest::TempDir dir;
    std::string storePath;
    SETTINGS settings;
    bool mainMonitorOnly = false;
    std::unique_ptr<SettingsStore> store;
    std::unique_ptr<ConfigSheet> sheet;
    std::vector<bool> ends;
};

TEST_F(ConfigSheetTest, FillsEveryControlFromTheRecord) {
    GtkWidget* w = sheet->configureSheet();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(On(sheet->oMainMonitorOnly));
    EXPECT_EQ(Value(sheet->oNumSnow), 1234);
    EXPECT_EQ(Value(sheet->oTrailLength), 77);
    EXPECT_EQ(Active(sheet->oBGType), 0);
    EXPECT_EQ(Active(sheet->oSelectedTune), 12);
    EXPECT_TRUE(On(sheet->oPlayMusic));
    EXPECT_FALSE(On(sheet->oWantSound));
    EXPECT_TRUE(On(sheet->oWantSnow));
    EXPECT_FALSE(On(sheet->oWantTrail));
    // Dependent controls follow their check boxes.
    EXPECT_FALSE(gtk_widget_get_sensitive(sheet->oTrailLength));
    EXPECT_TRUE(gtk_widget_get_sensitive(sheet->oNumSnow));
    // The tune menu is sensitive because PlayMusic is on, even though WantSound is off.
    EXPECT_TRUE(gtk_widget_get_sensitive(sheet->oSelectedTune));

    EXPECT_EQ(ComboTitles(sheet->oBGType),
              (std::vector<std::string>{"Dark Winter Fog (Fastest on slower systems)",
                                        "Deep Blue Night Sky"}));
    // Fifty-nine rows hold the TuneNames titles in table order, with 'Random Christmas Carol' at
    // row 58.
    const auto tunes = ComboTitles(sheet->oSelectedTune);
    ASSERT_EQ(tunes.size(), 59u);
    for (int i = 0; i <= kTuneCount; ++i)
        EXPECT_EQ(tunes[i], TuneNames[i]);
    EXPECT_EQ(tunes[58], "Random Christmas Carol");
}

// A second request returns the same window without loading again or adding menu rows twice. It
// still refreshes the controls from the record, so the NUM_SNOW changed to 42 shows.
TEST_F(ConfigSheetTest, SecondRequestLoadsNothingAgainAndFillsMenusOnce) {
    GtkWidget* first = sheet->configureSheet();
    settings.NUM_SNOW = 42; // a run-time change shows on the next request
    GtkWidget* second = sheet->configureSheet();
    EXPECT_EQ(first, second);
    EXPECT_EQ(sheet->loadCount(), 1);
    EXPECT_EQ(ComboTitles(sheet->oBGType).size(), 2u);
    EXPECT_EQ(ComboTitles(sheet->oSelectedTune).size(), 59u);
    EXPECT_EQ(Value(sheet->oNumSnow), 42);
}

// Defaults change only the controls (snow to 3000, trail on). Cancel then leaves the record, the
// flag and the store file as they were, hides the window and reports false.
TEST_F(ConfigSheetTest, DefaultsThenCancelChangesNothing) {
    const std::string before = StoreText();
    const SETTINGS kept = settings;
    GtkWidget* w = sheet->configureSheet();
    gtk_widget_show(w);
    Click(w, "_Defaults");
    EXPECT_EQ(Value(sheet->oNumSnow), 3000); // the controls did change
    EXPECT_TRUE(On(sheet->oWantTrail));
    Click(w, "_Cancel");
    Pump();
    EXPECT_EQ(StoreText(), before);
    EXPECT_EQ(settings.NUM_SNOW, kept.NUM_SNOW);
    EXPECT_EQ(settings.TRAILLENGTH, kept.TRAILLENGTH);
    EXPECT_EQ(settings.WANTTRAIL, kept.WANTTRAIL);
    EXPECT_EQ(settings.BGTYPE, kept.BGTYPE);
    EXPECT_EQ(settings.PLAYMUSIC, kept.PLAYMUSIC);
    EXPECT_EQ(settings.SelectedTune, kept.SelectedTune);
    EXPECT_TRUE(mainMonitorOnly);
    EXPECT_FALSE(gtk_widget_get_visible(w));
    EXPECT_EQ(ends, std::vector<bool>{false});
    // The next request shows the record again, not the abandoned defaults.
    sheet->configureSheet();
    EXPECT_EQ(Value(sheet->oNumSnow), 1234);
}

TEST_F(ConfigSheetTest, DefaultsThenSaveStoresExactlyTheDefaultsThatTheNextLoadKeeps) {
    // A store whose version the next load would reset: Save takes the one save path, which
    // marks the choices current so that they survive.
    store->SetString("version", "0.9");
    ASSERT_TRUE(store->Synchronize());
    GtkWidget* w = sheet->configureSheet();
    Click(w, "_Defaults");
    Click(w, "_Save");
    EXPECT_EQ(ends, std::vector<bool>{true});

    // The re-read store must hold kPreferencesVersion and every key of kPreferenceKeys at its
    // default, with booleans compared as non-zero. The record must equal a default-constructed
    // SETTINGS, and the flag must be false.
    SettingsStore reread = SettingsStore::AtPath(storePath);
    EXPECT_EQ(reread.StringForKey("version"), kPreferencesVersion);
    for (const PreferenceKey& k : kPreferenceKeys) {
        ASSERT_TRUE(reread.HasKey(k.key)) << k.key;
        if (k.type == PreferenceKey::Type::Bool)
            EXPECT_EQ(reread.BoolForKey(k.key), k.defaultValue != 0) << k.key;
        else
            EXPECT_EQ(reread.IntegerForKey(k.key), k.defaultValue) << k.key;
    }
    const SETTINGS defaults;
    EXPECT_EQ(settings.NUM_SNOW, defaults.NUM_SNOW);
    EXPECT_EQ(settings.TRAILLENGTH, defaults.TRAILLENGTH);
    EXPECT_EQ(settings.WANTTRAIL, defaults.WANTTRAIL);
    EXPECT_EQ(settings.WANTSNOW, defaults.WANTSNOW);
    EXPECT_EQ(settings.BGTYPE, defaults.BGTYPE);
    EXPECT_EQ(settings.WANTSOUND, defaults.WANTSOUND);
    EXPECT_EQ(settings.PLAYMUSIC, defaults.PLAYMUSIC);
    EXPECT_EQ(settings.SelectedTune, defaults.SelectedTune);
    EXPECT_FALSE(mainMonitorOnly);
}

// Pointers to members let one loop test every check box with the control it enables. Sensitivity
// changes as soon as the box is toggled, with no events pumped.
TEST_F(ConfigSheetTest, CheckBoxesSwitchTheirControlsAtOnce) {
    struct Case {
        GtkWidget* ConfigSheet::*check;
        GtkWidget* ConfigSheet::*dependent;
    };
    const Case cases[] = {{&ConfigSheet::oWantSnow, &ConfigSheet::oNumSnow},
                          {&ConfigSheet::oWantTrail, &ConfigSheet::oTrailLength},
                          {&ConfigSheet::oPlayMusic, &ConfigSheet::oSelectedTune}};
    sheet->configureSheet();
    for (const Case& c : cases) {
        GtkToggleButton* check = GTK_TOGGLE_BUTTON((*sheet).*c.check);
        gtk_toggle_button_set_active(check, TRUE);
        EXPECT_TRUE(gtk_widget_get_sensitive((*sheet).*c.dependent));
        gtk_toggle_button_set_active(check, FALSE);
        EXPECT_FALSE(gtk_widget_get_sensitive((*sheet).*c.dependent));
    }
}

// A disabled spin button keeps the number 4321, and Save stores that number together with WantSnow
// off.
TEST_F(ConfigSheetTest, SnowOffKeepsTheLastNumber) {
    GtkWidget* w = sheet->configureSheet();
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(sheet->oNumSnow), 4321);
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(sheet->oWantSnow), FALSE);
    EXPECT_FALSE(gtk_widget_get_sensitive(sheet->oNumSnow));
    Click(w, "_Save");
    SettingsStore reread = SettingsStore::AtPath(storePath);
    EXPECT_EQ(reread.IntegerForKey("NumSnow"), 4321);
    EXPECT_FALSE(reread.BoolForKey("WantSnow"));
    EXPECT_EQ(settings.NUM_SNOW, 4321);
    EXPECT_FALSE(settings.WANTSNOW);
}

// The entries' text is never confirmed with Enter, yet Save reads it: 777 is kept, and 5000, above
// the trail range, is stored as 1000, its top.
TEST_F(ConfigSheetTest, TypedNumbersCountWithoutEnter) {
    GtkWidget* w = sheet->configureSheet();
    gtk_entry_set_text(GTK_ENTRY(sheet->oNumSnow), "777");
    gtk_entry_set_text(GTK_ENTRY(sheet->oTrailLength), "5000"); // above the range: its top
    Click(w, "_Save");
    EXPECT_EQ(settings.NUM_SNOW, 777);
    EXPECT_EQ(settings.TRAILLENGTH, 1000);
    EXPECT_EQ(SettingsStore::AtPath(storePath).IntegerForKey("NumSnow"), 777);
}

// Indices that no menu holds show as no selection (-1), and Save writes back the stored 7 and 99
// instead of -1.
TEST_F(ConfigSheetTest, StoredIndexOutsideTheMenusIsKept) {
    settings.BGTYPE = 7;
    settings.SelectedTune = 99;
    GtkWidget* w = sheet->configureSheet();
    EXPECT_EQ(Active(sheet->oBGType), -1);
    EXPECT_EQ(Active(sheet->oSelectedTune), -1);
    Click(w, "_Save");
    EXPECT_EQ(settings.BGTYPE, 7);
    EXPECT_EQ(settings.SelectedTune, 99);
}

// The smoothness menu shows the entry nearest to the stored frame rate, stores the chosen
// entry's rate, and leaves a rate set elsewhere alone while its entry is kept.
TEST_F(ConfigSheetTest, SmoothnessChoosesTheFrameRate) {
    // The later saves show that the first two entries store 35 and 25 frames a second. The nearest
    // entry is shown, so 60 shows the 35 entry, and 30, equally far from 35 and 25, shows the
    // first. Saving without touching the menu keeps the stored rate, 60 included.
    const struct {
        int stored;
        int shown;
    } cases[] = {{35, 0}, {25, 1}, {15, 2}, {60, 0}, {30, 0}, {20, 1}, {1, 2}};
    for (const auto& c : cases) {
        settings.MaxFps = c.stored;
        GtkWidget* w = sheet->configureSheet();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(ComboTitles(sheet->oSmoothness).size(), 3u);
        EXPECT_EQ(Active(sheet->oSmoothness), c.shown) << c.stored;
        Click(w, "_Save");
        EXPECT_EQ(settings.MaxFps, c.stored) << "untouched: kept";
    }
    GtkWidget* w = sheet->configureSheet();
    gtk_combo_box_set_active(GTK_COMBO_BOX(sheet->oSmoothness), 1);
    Click(w, "_Save");
    EXPECT_EQ(settings.MaxFps, 25);
    // The store file is INI text, so the chosen rate appears as the line MaxFps=25.
    EXPECT_NE(StoreText().find("MaxFps=25"), std::string::npos) << StoreText();
    w = sheet->configureSheet();
    Click(w, "_Defaults");
    EXPECT_EQ(Active(sheet->oSmoothness), 0);
    Click(w, "_Save");
    EXPECT_EQ(settings.MaxFps, 35);
}

// The sheet is given a tune folder that holds only tune 3's file. Column 1 of each row says
// whether the row can be chosen, and column 2 says why not. Only row 3 and the random row 58 can
// be chosen, while TuneInstalled is false for 58, so the random entry needs no file.
TEST_F(ConfigSheetTest, TunesWithoutTheirFileCannotBeChosen) {
    dir.Write(MusicFiles[3], std::string("MThd"));
    ConfigSheet withFiles(&settings, &mainMonitorOnly, store.get(), dir.path());
    ASSERT_NE(withFiles.configureSheet(), nullptr);
    GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(withFiles.oSelectedTune));
    GtkTreeIter it;
    int row = 0;
    for (bool ok = gtk_tree_model_get_iter_first(model, &it); ok;
         ok = gtk_tree_model_iter_next(model, &it), ++row) {
        gboolean chooseable = FALSE;
        gchar* note = nullptr;
        gtk_tree_model_get(model, &it, 1, &chooseable, 2, &note, -1);
        EXPECT_EQ(static_cast<bool>(chooseable), row == 3 || row == 58) << "row " << row;
        // A greyed entry says why it is greyed.
        EXPECT_EQ(note != nullptr && *note != '\0', !chooseable) << "row " << row;
        const std::string text = note ? note : "";
        g_free(note);
        if (row == 7 || row == 50) { // Gesu Bambino, Sugar Plum Fairy
            EXPECT_NE(text.find("melody is checked"), std::string::npos) << text;
        }
        if (row == 11) { // Christmas Song
            EXPECT_NE(text.find("copyright"), std::string::npos) << text;
        }
        if (row == 0) { // The First Noel, shipped, its file taken away
            EXPECT_NE(text.find("missing"), std::string::npos) << text;
        }
    }
    EXPECT_EQ(row, 59);
    EXPECT_TRUE(withFiles.TuneInstalled(3));
    EXPECT_FALSE(withFiles.TuneInstalled(4));
    EXPECT_FALSE(withFiles.TuneInstalled(58));
}

// The store's path lies under a plain file, so saving cannot create it. Save then leaves the sheet
// open with an error naming the path, and only Cancel ends the sheet and hides the error.
TEST_F(ConfigSheetTest, FailedSaveKeepsTheSheetOpenAndSaysWhy) {
    dir.Write("not-a-folder", std::string("x"));
    SettingsStore blocked = SettingsStore::AtPath(dir.File("not-a-folder/prefs.ini"));
    ConfigSheet failing(&settings, &mainMonitorOnly, &blocked, "");
    bool ended = false;
    failing.SetOnEnd([&](bool) { ended = true; });
    GtkWidget* w = failing.configureSheet();
    gtk_widget_show(w);
    Click(w, "_Save");
    EXPECT_FALSE(ended);
    EXPECT_TRUE(gtk_widget_get_visible(w));
    EXPECT_TRUE(gtk_widget_get_visible(failing.oSaveError));
    const std::string text = gtk_label_get_text(GTK_LABEL(failing.oSaveError));
    EXPECT_NE(text.find("not-a-folder/prefs.ini"), std::string::npos) << text;
    Click(w, "_Cancel");
    EXPECT_TRUE(ended);
    EXPECT_FALSE(gtk_widget_get_visible(failing.oSaveError));
}

TEST_F(ConfigSheetTest, WebSiteButtonOpensTheInstalledReadmeAndTheSheetStays) {
    // An installed layout: share/tinselgrove (data) beside share/doc/tinselgrove.
    for (const char* folder : {"share", "share/doc", "share/doc/tinselgrove", "share/tinselgrove"})
        g_mkdir(dir.File(folder).c_str(), 0755);
    dir.Write("share/doc/tinselgrove/README.md", std::string("# Tinselgrove\n"));
    ConfigSheet installed(&settings, &mainMonitorOnly, store.get(), dir.File("share/tinselgrove"));
    std::vector<std::string> opened;
    // The injected launcher records each URI instead of opening it.
    installed.SetUriLauncher([&](const char* uri) {
        opened.push_back(uri);
        return true;
    });
    GtkWidget* w = installed.configureSheet();
    gtk_widget_show(w);
    Click(w, "_Web Site");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "file://" + dir.File("share/doc/tinselgrove/README.md"));
    EXPECT_TRUE(gtk_widget_get_visible(w));
    EXPECT_FALSE(gtk_widget_get_visible(installed.oSaveError));
}

// When the launcher fails, the click shows a message in the error label naming README.md and
// DocumentationPath(). The sheet neither closes nor reports an end.
TEST_F(ConfigSheetTest, WebSiteButtonSaysWhereTheReadmeIsWhenNothingOpensIt) {
    sheet->SetUriLauncher([](const char*) { return false; });
    GtkWidget* w = sheet->configureSheet();
    gtk_widget_show(w);
    Click(w, "_Web Site");
    EXPECT_TRUE(gtk_widget_get_visible(w));
    EXPECT_TRUE(ends.empty());
    ASSERT_TRUE(gtk_widget_get_visible(sheet->oSaveError));
    const std::string text = gtk_label_get_text(GTK_LABEL(sheet->oSaveError));
    EXPECT_NE(text.find("README.md"), std::string::npos) << text;
    EXPECT_NE(text.find(sheet->DocumentationPath()), std::string::npos) << text;
}

TEST_F(ConfigSheetTest, ShownNumbersAreTheSavedNumbers) {
    // A record outside the controls' ranges, and text that is no number: what the sheet shows
    // is what Save stores.
    settings.TRAILLENGTH = 0;
    settings.NUM_SNOW = 200000;
    GtkWidget* w = sheet->configureSheet();
    const int shownTrail = Value(sheet->oTrailLength);
    const int shownSnow = Value(sheet->oNumSnow);
    EXPECT_EQ(std::string(gtk_entry_get_text(GTK_ENTRY(sheet->oTrailLength))),
              std::to_string(shownTrail));
    // Out-of-range values are clamped for display, with trail 0 shown as 1 and snow 200000 shown
    // as 100000, and the entry text matches the value. Save stores these shown numbers in the
    // record.
    EXPECT_EQ(shownTrail, 1);
    EXPECT_EQ(shownSnow, 100000);
    Click(w, "_Save");
    EXPECT_EQ(settings.TRAILLENGTH, shownTrail);
    EXPECT_EQ(settings.NUM_SNOW, shownSnow);

    settings.TRAILLENGTH = 77;
    w = sheet->configureSheet();
    // Text that is no number is ignored on Save, so the record and the store keep 77.
    gtk_entry_set_text(GTK_ENTRY(sheet->oTrailLength), "abc");
    Click(w, "_Save");
    EXPECT_EQ(settings.TRAILLENGTH, 77) << "typed text that is no number keeps the value";
    EXPECT_EQ(SettingsStore::AtPath(storePath).IntegerForKey("TrailLength"), 77);
}

// Closing the window acts as Cancel: the toggled WantSound is dropped, the store file stays the
// same and false is reported. The same hidden window comes back on the next request. Events are
// pumped after showing and after closing so that each request is handled before the checks.
TEST_F(ConfigSheetTest, ClosingTheWindowIsCancel) {
    const std::string before = StoreText();
    GtkWidget* w = sheet->configureSheet();
    gtk_widget_show(w);
    Pump();
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(sheet->oWantSound), TRUE);
    gtk_window_close(GTK_WINDOW(w));
    Pump();
    EXPECT_EQ(ends, std::vector<bool>{false});
    EXPECT_FALSE(gtk_widget_get_visible(w));
    EXPECT_FALSE(settings.WANTSOUND);
    EXPECT_EQ(StoreText(), before);
    // The window survives for the next request.
    EXPECT_EQ(sheet->configureSheet(), w);
}

// The stand-alone dialog: reads the store, and Save writes back what it showed.
gboolean SaveWhenShown(gpointer) {
    // Timer callback that looks through the top-level windows for a visible one titled
    // 'Tinselgrove Settings' with a Save button, then clicks the button and removes itself. Until
    // then it returns G_SOURCE_CONTINUE and runs again on the next tick. The window list is a
    // fresh copy, freed on both paths.
    GList* windows = gtk_window_list_toplevels();
    for (GList* l = windows; l; l = l->next) {
        GtkWidget* w = GTK_WIDGET(l->data);
        const char* title = gtk_window_get_title(GTK_WINDOW(w));
        if (gtk_widget_get_visible(w) && title && std::string(title) == "Tinselgrove Settings") {
            if (GtkWidget* save = FindButton(w, "_Save")) {
                gtk_button_clicked(GTK_BUTTON(save));
                g_list_free(windows);
                return G_SOURCE_REMOVE;
            }
        }
    }
    g_list_free(windows);
    return G_SOURCE_CONTINUE;
}

TEST_F(ConfigSheetTest, StandAloneDialogSavesToTheSameStore) {
    // The fixture's sheet is dropped, and the dialog builds its own sheet from the store it is
    // given.
    sheet.reset();
    {
        // NumSnow 500 is written through a separate store object and synchronised before the
        // dialog's store reads the file.
        SettingsStore s = SettingsStore::AtPath(storePath);
        s.SetInteger("NumSnow", 500);
        ASSERT_TRUE(s.Synchronize());
    }
    SettingsStore s = SettingsStore::AtPath(storePath);
    g_timeout_add(10, SaveWhenShown, nullptr);
    // The timer's click happens while RunConfigDialog runs, which then returns 0. The re-read
    // store holds what the dialog showed, meaning the new 500 and the fixture's seeded values
    // alike.
    EXPECT_EQ(RunConfigDialog(s, ""), 0);
    SettingsStore reread = SettingsStore::AtPath(storePath);
    EXPECT_EQ(reread.StringForKey("version"), "1.0");
    EXPECT_EQ(reread.IntegerForKey("NumSnow"), 500);
    EXPECT_EQ(reread.IntegerForKey("TrailLength"), 77);
    EXPECT_EQ(reread.IntegerForKey("SelectedTune"), 12);
    EXPECT_TRUE(reread.BoolForKey("MainMonitorOnly"));
}

TEST_F(ConfigSheetTest, StandAloneDialogAppliesTheVersionRuleFirst) {
    sheet.reset();
    // An empty file counts as a first run. The version rule stores version 1.0 and the defaults,
    // 3000 flakes and tune 58, and those values are what Save writes back.
    SettingsStore s = SettingsStore::AtPath(dir.File("fresh.ini")); // empty: first run
    g_timeout_add(10, SaveWhenShown, nullptr);
    EXPECT_EQ(RunConfigDialog(s, ""), 0);
    SettingsStore reread = SettingsStore::AtPath(dir.File("fresh.ini"));
    EXPECT_EQ(reread.StringForKey("version"), "1.0");
    EXPECT_EQ(reread.IntegerForKey("NumSnow"), 3000);
    EXPECT_EQ(reread.IntegerForKey("SelectedTune"), 58);
}

TEST_F(ConfigSheetTest, StandAloneDialogShowsDefaultsForBadStoredValues) {
    sheet.reset();
    {
        // Writes the file directly, with values a store would not produce: a word for a number, a
        // negative length, indices past the menus and 'yes' for a boolean.
        std::FILE* f = std::fopen(storePath.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("[wqGlimmerbaySS]\nversion=1.0\nNumSnow=lots\nTrailLength=-3\nBGType=5\n"
                   "SelectedTune=99\nWantSound=yes\n",
                   f);
        std::fclose(f);
    }
    SettingsStore s = SettingsStore::AtPath(storePath);
    g_timeout_add(10, SaveWhenShown, nullptr);
    // Standard error is captured so the test can check that a message names each bad key.
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunConfigDialog(s, ""), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    for (const char* key : {"NumSnow", "TrailLength", "BGType", "SelectedTune", "WantSound"})
        EXPECT_NE(err.find(key), std::string::npos) << key << ": " << err;
    SettingsStore reread = SettingsStore::AtPath(storePath);
    // Each bad value was shown, and so saved, as its default: 3000, 20, 1, 58 and sound on.
    EXPECT_EQ(reread.IntegerForKey("NumSnow"), 3000);
    EXPECT_EQ(reread.IntegerForKey("TrailLength"), 20);
    EXPECT_EQ(reread.IntegerForKey("BGType"), 1);
    EXPECT_EQ(reread.IntegerForKey("SelectedTune"), 58);
    EXPECT_TRUE(reread.BoolForKey("WantSound"));
}

} // namespace
