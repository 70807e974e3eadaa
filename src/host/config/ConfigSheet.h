// The configuration sheet: a GTK 3 window described by ConfigSheet.ui.  The view owns one
// sheet; the sheet edits the view's SETTINGS record and MainMonitorOnly flag and, on Save,
// writes them to the preference store.
//
// Main thread only, after gtk_init.  The record, the flag and the store are borrowed and must
// outlive the sheet.
#pragma once

#include "world/Settings.h"

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>

class SettingsStore;

class ConfigSheet {
  public:
    // resourceDir: where the carol files are looked for (with or without a final "/"); empty
    // means unknown, and then every tune can be chosen.
    ConfigSheet(SETTINGS* settings, bool* mainMonitorOnly, SettingsStore* store,
                std::string resourceDir);
    // Destroys the window.
    ~ConfigSheet();
    ConfigSheet(const ConfigSheet&) = delete;
    ConfigSheet& operator=(const ConfigSheet&) = delete;

    // Loads the window on the first call only, then fills every control from the record and
    // flag as they stand in memory.  Returns the window, not yet shown; null (reason on
    // standard error) when the window description cannot be built.
    GtkWidget* configureSheet();

    // Actions of the window's controls; sender may be null.
    // A switch changed: the same as configureSheet_updatestates.
    void configureSheet_update(GtkWidget* sender);
    // Makes the snow count, trail length and tune controls usable only while their switch is
    // on; nothing before the window is loaded.
    void configureSheet_updatestates();
    // Puts the defaults into the controls; stores nothing.
    void configureSheet_defaults(GtkWidget* sender);
    // Controls -> record, flag and store, then ends the sheet.  When the store cannot be
    // written the sheet stays open with the reason shown, so no choice is lost unnoticed.
    void configureSheet_save(GtkWidget* sender);
    // Ends the sheet; nothing is read or stored.
    void configureSheet_cancel(GtkWidget* sender);
    // Opens the installed documentation (DocumentationPath) with the desktop's handler (no
    // shell); the sheet stays open, and says where the file is when nothing could open it.
    void configureSheet_openwebsite(GtkWidget* sender);
    // The README the web-site button opens: the package's doc folder beside the resource
    // folder (share/doc/tinselgrove), else the source tree's; empty when neither exists.
    std::string DocumentationPath() const;

    // Called whenever the sheet ends: true after a successful Save, false on Cancel or close.
    void SetOnEnd(std::function<void(bool saved)> onEnd) { onEnd_ = std::move(onEnd); }
    // Replaces the browser launcher (tests); it returns false when the page could not open.
    void SetUriLauncher(std::function<bool(const char* uri)> launch) {
        launchUri_ = std::move(launch);
    }

    // How many times the window description has been loaded (1 after any number of requests).
    int loadCount() const { return loadCount_; }
    // True when tune `index` (0..57) has its file in the resource directory.
    bool TuneInstalled(int index) const;

    // Outlets: the builder's objects by id; null until the first configureSheet.
    GtkWidget* window = nullptr; // the sheet ("configureSheet" in the description)
    GtkWidget* oSave = nullptr;
    GtkWidget* oMainMonitorOnly = nullptr;
    GtkWidget* oPlayMusic = nullptr;
    GtkWidget* oWantSound = nullptr;
    GtkWidget* oSelectedTune = nullptr;
    GtkWidget* oWantSnow = nullptr;
    GtkWidget* oNumSnow = nullptr;
    GtkWidget* oWantTrail = nullptr;
    GtkWidget* oTrailLength = nullptr;
    GtkWidget* oBGType = nullptr;
    GtkWidget* oSmoothness = nullptr; // frames a second: 35, 25 or 15
    GtkWidget* oSaveError = nullptr;

  private:
    // Builds the window from its description and fills the outlets; false (reason on standard
    // error, outlets null) when it cannot.
    bool Load();
    // Refills the tune menu; tunes without their file cannot be chosen.
    void FillTunes();
    // Hides the window and tells the owner how the sheet ended.
    void EndSheet(bool saved);

    SETTINGS* settings_;
    bool* mainMonitorOnly_;
    SettingsStore* store_;
    std::string resourceDir_;
    int loadCount_ = 0;
    struct BuilderUnref {
        void operator()(GtkBuilder* b) const { g_object_unref(b); }
    };
    std::unique_ptr<GtkBuilder, BuilderUnref> builder_;
    GtkWidget* lNumSnow_ = nullptr;
    GtkWidget* lTrailLength_ = nullptr;
    GtkWidget* lSelectedTune_ = nullptr;
    std::function<void(bool)> onEnd_;
    std::function<bool(const char*)> launchUri_;
};
