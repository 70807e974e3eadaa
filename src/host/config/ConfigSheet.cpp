#include "host/config/ConfigSheet.h"

#include "host/SettingsStore.h"
#include "host/TuneSources.h"
#include "host/TuneTable.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// Generated from config.gresource.xml; registered once, on the first load.
extern "C" void tg_config_register_resource(void);

namespace {

constexpr const char* kSheetResource = "/org/tinselgrove/config/ConfigSheet.ui";
const char* const kBackgroundTitles[2] = {"Dark Winter Fog (Fastest on slower systems)",
                                          "Deep Blue Night Sky"};
enum TuneColumn { kTuneTitle = 0, kTuneChooseable = 1, kTuneNote = 2 };
// The smoothness menu: its entries' frame rates, smoothest first.
struct Smoothness {
    int fps;
    const char* title;
};
const Smoothness kSmoothness[] = {
    {35, "Smooth (35 frames a second)"},
    {25, "Balanced (25 frames a second)"},
    {15, "Light on the processor (15 frames a second)"},
};
constexpr int kSmoothnessCount = static_cast<int>(sizeof kSmoothness / sizeof kSmoothness[0]);

// The entry nearest to a stored frame rate (any value in the store's range).
int SmoothnessIndex(int64_t fps) {
    int best = 0;
    for (int i = 1; i < kSmoothnessCount; ++i)
        if (std::llabs(kSmoothness[i].fps - fps) < std::llabs(kSmoothness[best].fps - fps))
            best = i;
    return best;
}

ConfigSheet* Self(gpointer data) {
    return static_cast<ConfigSheet*>(data);
}

// Signal handlers named in the window description; user data is the sheet.
void OnUpdate(GtkWidget* sender, gpointer data) {
    Self(data)->configureSheet_update(sender);
}
void OnDefaults(GtkWidget* sender, gpointer data) {
    Self(data)->configureSheet_defaults(sender);
}
void OnSave(GtkWidget* sender, gpointer data) {
    Self(data)->configureSheet_save(sender);
}
void OnCancel(GtkWidget* sender, gpointer data) {
    Self(data)->configureSheet_cancel(sender);
}
void OnWebsite(GtkWidget* sender, gpointer data) {
    Self(data)->configureSheet_openwebsite(sender);
}
// Closing the window is Cancel; the window is kept for the next request.
gboolean OnClose(GtkWidget* sender, GdkEvent*, gpointer data) {
    Self(data)->configureSheet_cancel(sender);
    return TRUE;
}
gboolean OnKey(GtkWidget* sender, GdkEventKey* event, gpointer data) {
    if (event->keyval != GDK_KEY_Escape)
        return FALSE;
    Self(data)->configureSheet_cancel(sender);
    return TRUE;
}

bool IsOn(GtkWidget* check) {
    return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(check));
}
void SetOn(GtkWidget* check, bool on) {
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(check), on);
}

// Selects item `index`, or nothing when the index names no item (a store edited by hand).
void Select(GtkWidget* combo, int64_t index, int count) {
    gtk_combo_box_set_active(GTK_COMBO_BOX(combo),
                             index >= 0 && index < count ? static_cast<gint>(index) : -1);
}

// Takes a typed number into the spin button's value (clamped to its range, as Enter would);
// text that is no number is replaced by the value it had, instead of reading as 0.
void ConfirmTypedNumber(GtkWidget* spin) {
    const char* text = gtk_entry_get_text(GTK_ENTRY(spin));
    char* end = nullptr;
    errno = 0;
    std::strtoll(text, &end, 10);
    if (*text != '\0' && errno == 0 && end && *end == '\0') {
        gtk_spin_button_update(GTK_SPIN_BUTTON(spin));
        return;
    }
    const std::string shown =
        std::to_string(gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(spin)));
    gtk_entry_set_text(GTK_ENTRY(spin), shown.c_str());
}

int64_t DefaultOf(const char* key) {
    for (const PreferenceKey& k : kPreferenceKeys) {
        if (std::strcmp(k.key, key) == 0)
            return k.defaultValue;
    }
    return 0;
}

bool LaunchInBrowser(GtkWidget* window, const char* uri) {
    GError* error = nullptr;
    if (gtk_show_uri_on_window(GTK_WINDOW(window), uri, GDK_CURRENT_TIME, &error))
        return true;
    std::fprintf(stderr, "tinselgrove: cannot open %s: %s\n", uri,
                 error ? error->message : "unknown error");
    g_clear_error(&error);
    return false;
}

} // namespace

ConfigSheet::ConfigSheet(SETTINGS* settings, bool* mainMonitorOnly, SettingsStore* store,
                         std::string resourceDir)
    : settings_(settings), mainMonitorOnly_(mainMonitorOnly), store_(store),
      resourceDir_(std::move(resourceDir)) {
    if (!resourceDir_.empty() && resourceDir_.back() != '/')
        resourceDir_ += '/';
}

ConfigSheet::~ConfigSheet() {
    if (window)
        gtk_widget_destroy(window);
}

bool ConfigSheet::Load() {
    static bool registered = false;
    if (!registered) {
        tg_config_register_resource();
        registered = true;
    }
    std::unique_ptr<GtkBuilder, BuilderUnref> builder(gtk_builder_new());
    gtk_builder_add_callback_symbols(
        builder.get(), "configureSheet_update", G_CALLBACK(OnUpdate), "configureSheet_defaults",
        G_CALLBACK(OnDefaults), "configureSheet_save", G_CALLBACK(OnSave), "configureSheet_cancel",
        G_CALLBACK(OnCancel), "configureSheet_openwebsite", G_CALLBACK(OnWebsite),
        "configureSheet_close", G_CALLBACK(OnClose), "configureSheet_key", G_CALLBACK(OnKey),
        nullptr);
    GError* error = nullptr;
    if (!gtk_builder_add_from_resource(builder.get(), kSheetResource, &error)) {
        std::fprintf(stderr, "tinselgrove: cannot build the configuration sheet: %s\n",
                     error ? error->message : "unknown error");
        g_clear_error(&error);
        return false;
    }
    auto widget = [&](const char* id) {
        GObject* object = gtk_builder_get_object(builder.get(), id);
        return object && GTK_IS_WIDGET(object) ? GTK_WIDGET(object) : nullptr;
    };
    struct Outlet {
        const char* id;
        GtkWidget** slot;
    };
    const Outlet outlets[] = {
        {"configureSheet", &window},
        {"oSave", &oSave},
        {"oMainMonitorOnly", &oMainMonitorOnly},
        {"oPlayMusic", &oPlayMusic},
        {"oWantSound", &oWantSound},
        {"oSelectedTune", &oSelectedTune},
        {"oWantSnow", &oWantSnow},
        {"oNumSnow", &oNumSnow},
        {"oWantTrail", &oWantTrail},
        {"oTrailLength", &oTrailLength},
        {"oBGType", &oBGType},
        {"oSmoothness", &oSmoothness},
        {"oSaveError", &oSaveError},
        {"lNumSnow", &lNumSnow_},
        {"lTrailLength", &lTrailLength_},
        {"lSelectedTune", &lSelectedTune_},
    };
    for (const Outlet& o : outlets) {
        *o.slot = widget(o.id);
        if (!*o.slot) {
            std::fprintf(stderr, "tinselgrove: the configuration sheet has no \"%s\"\n", o.id);
            for (const Outlet& clear : outlets)
                *clear.slot = nullptr;
            if (GObject* w = gtk_builder_get_object(builder.get(), "configureSheet"))
                gtk_widget_destroy(GTK_WIDGET(w));
            return false;
        }
    }
    gtk_builder_connect_signals(builder.get(), this);
    builder_ = std::move(builder);
    ++loadCount_;
    return true;
}

GtkWidget* ConfigSheet::configureSheet() {
    if (!window && !Load())
        return nullptr;
    gtk_widget_hide(oSaveError);

    SetOn(oMainMonitorOnly, *mainMonitorOnly_);
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(oNumSnow), static_cast<double>(settings_->NUM_SNOW));
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(oTrailLength),
                              static_cast<double>(settings_->TRAILLENGTH));

    GtkComboBoxText* background = GTK_COMBO_BOX_TEXT(oBGType);
    gtk_combo_box_text_remove_all(background);
    for (const char* title : kBackgroundTitles)
        gtk_combo_box_text_append_text(background, title);
    Select(oBGType, settings_->BGTYPE, 2);

    GtkComboBoxText* smoothness = GTK_COMBO_BOX_TEXT(oSmoothness);
    gtk_combo_box_text_remove_all(smoothness);
    for (const Smoothness& s : kSmoothness)
        gtk_combo_box_text_append_text(smoothness, s.title);
    gtk_combo_box_set_active(GTK_COMBO_BOX(oSmoothness), SmoothnessIndex(settings_->MaxFps));

    FillTunes();
    Select(oSelectedTune, settings_->SelectedTune, kTuneCount + 1);

    SetOn(oPlayMusic, settings_->PLAYMUSIC);
    SetOn(oWantSound, settings_->WANTSOUND);
    SetOn(oWantSnow, settings_->WANTSNOW);
    SetOn(oWantTrail, settings_->WANTTRAIL);
    configureSheet_updatestates();
    return window;
}

void ConfigSheet::FillTunes() {
    GtkListStore* tunes = GTK_LIST_STORE(gtk_combo_box_get_model(GTK_COMBO_BOX(oSelectedTune)));
    gtk_list_store_clear(tunes);
    for (int i = 0; i <= kTuneCount; ++i) {
        // The random entry needs no file of its own.
        const gboolean chooseable = i == kRandomTune || TuneInstalled(i);
        // A greyed entry says why: not shipped (and why not), or its file is missing.
        const char* note = chooseable ? "" : TuneMissingNote(TuneSourceOf(i));
        gtk_list_store_insert_with_values(tunes, nullptr, -1, kTuneTitle, TuneNames[i],
                                          kTuneChooseable, chooseable, kTuneNote, note, -1);
    }
}

bool ConfigSheet::TuneInstalled(int index) const {
    if (index < 0 || index >= kTuneCount)
        return false;
    if (resourceDir_.empty())
        return true;
    const std::string path = resourceDir_ + MusicFiles[index];
    return g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR);
}

void ConfigSheet::configureSheet_update(GtkWidget* /*sender*/) {
    configureSheet_updatestates();
}

void ConfigSheet::configureSheet_updatestates() {
    if (!window)
        return;
    const bool trail = IsOn(oWantTrail);
    const bool snow = IsOn(oWantSnow);
    const bool music = IsOn(oPlayMusic);
    gtk_widget_set_sensitive(oTrailLength, trail);
    gtk_widget_set_sensitive(lTrailLength_, trail);
    gtk_widget_set_sensitive(oNumSnow, snow);
    gtk_widget_set_sensitive(lNumSnow_, snow);
    gtk_widget_set_sensitive(oSelectedTune, music);
    gtk_widget_set_sensitive(lSelectedTune_, music);
}

void ConfigSheet::configureSheet_defaults(GtkWidget* /*sender*/) {
    if (!window)
        return;
    SetOn(oMainMonitorOnly, DefaultOf("MainMonitorOnly") != 0);
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(oNumSnow), static_cast<double>(DefaultOf("NumSnow")));
    gtk_spin_button_set_value(GTK_SPIN_BUTTON(oTrailLength),
                              static_cast<double>(DefaultOf("TrailLength")));
    Select(oBGType, DefaultOf("BGType"), 2);
    gtk_combo_box_set_active(GTK_COMBO_BOX(oSmoothness), SmoothnessIndex(DefaultOf("MaxFps")));
    Select(oSelectedTune, DefaultOf("SelectedTune"), kTuneCount + 1);
    SetOn(oPlayMusic, DefaultOf("PlayMusic") != 0);
    SetOn(oWantSound, DefaultOf("WantSound") != 0);
    SetOn(oWantSnow, DefaultOf("WantSnow") != 0);
    SetOn(oWantTrail, DefaultOf("WantTrail") != 0);
    configureSheet_updatestates();
}

void ConfigSheet::configureSheet_save(GtkWidget* /*sender*/) {
    if (!window)
        return;
    // A number typed but not yet confirmed with Enter still counts.
    ConfirmTypedNumber(oNumSnow);
    ConfirmTypedNumber(oTrailLength);

    *mainMonitorOnly_ = IsOn(oMainMonitorOnly);

    settings_->NUM_SNOW = gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(oNumSnow));
    settings_->TRAILLENGTH = gtk_spin_button_get_value_as_int(GTK_SPIN_BUTTON(oTrailLength));
    // With nothing selected (a stored index outside the menu) the stored value stays.
    const gint tune = gtk_combo_box_get_active(GTK_COMBO_BOX(oSelectedTune));
    if (tune >= 0)
        settings_->SelectedTune = tune;
    const gint background = gtk_combo_box_get_active(GTK_COMBO_BOX(oBGType));
    if (background >= 0)
        settings_->BGTYPE = background;
    const gint smooth = gtk_combo_box_get_active(GTK_COMBO_BOX(oSmoothness));
    // A rate set elsewhere (--max-fps in a hand-edited store) stays while its entry is kept.
    if (smooth >= 0 && smooth < kSmoothnessCount && smooth != SmoothnessIndex(settings_->MaxFps))
        settings_->MaxFps = kSmoothness[smooth].fps;
    settings_->PLAYMUSIC = IsOn(oPlayMusic);
    settings_->WANTSOUND = IsOn(oWantSound);
    settings_->WANTSNOW = IsOn(oWantSnow);
    settings_->WANTTRAIL = IsOn(oWantTrail);

    if (!SavePreferences(*store_, *settings_, *mainMonitorOnly_)) {
        const std::string text = "Your settings could not be written to " + store_->path() +
                                 ". Check that the folder is writable, then press Save again, "
                                 "or Cancel.";
        gtk_label_set_text(GTK_LABEL(oSaveError), text.c_str());
        gtk_widget_show(oSaveError);
        return;
    }
    EndSheet(true);
}

void ConfigSheet::configureSheet_cancel(GtkWidget* /*sender*/) {
    if (!window)
        return;
    EndSheet(false);
}

std::string ConfigSheet::DocumentationPath() const {
    std::vector<std::string> candidates;
    if (!resourceDir_.empty())
        candidates.push_back(resourceDir_ + "../doc/tinselgrove/README.md");
#ifdef TG_SOURCE_README
    candidates.push_back(TG_SOURCE_README);
#endif
    for (const std::string& c : candidates) {
        if (g_file_test(c.c_str(), G_FILE_TEST_IS_REGULAR)) {
            char* absolute = g_canonicalize_filename(c.c_str(), nullptr);
            std::string path = absolute;
            g_free(absolute);
            return path;
        }
    }
    return "";
}

void ConfigSheet::configureSheet_openwebsite(GtkWidget* /*sender*/) {
    if (!window)
        return;
    const std::string path = DocumentationPath();
    bool opened = false;
    if (!path.empty()) {
        char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
        if (uri)
            opened = launchUri_ ? launchUri_(uri) : LaunchInBrowser(window, uri);
        g_free(uri);
    }
    if (opened)
        return;
    const std::string text =
        path.empty() ? std::string("The documentation is not installed: the README comes with "
                                   "the program's package (share/doc/tinselgrove).")
                     : "Nothing could open the documentation. It is in " + path + ".";
    gtk_label_set_text(GTK_LABEL(oSaveError), text.c_str());
    gtk_widget_show(oSaveError);
}

void ConfigSheet::EndSheet(bool saved) {
    gtk_widget_hide(oSaveError);
    gtk_widget_hide(window);
    if (onEnd_)
        onEnd_(saved);
}
