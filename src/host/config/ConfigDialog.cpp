#include "host/config/ConfigDialog.h"

#include "host/SettingsStore.h"
#include "host/config/ConfigSheet.h"

#include <gtk/gtk.h>

#include <cstdio>

int RunConfigDialog(SettingsStore& store, const std::string& resourceDir) {
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "tinselgrove: cannot open a display for the settings dialog\n");
        return 1;
    }
    SETTINGS settings;
    bool mainMonitorOnly = false;
    LoadPreferences(store, &settings, &mainMonitorOnly);

    ConfigSheet sheet(&settings, &mainMonitorOnly, &store, resourceDir);
    GtkWidget* window = sheet.configureSheet();
    if (!window)
        return 2;
    sheet.SetOnEnd([](bool) { gtk_main_quit(); });
    gtk_widget_show(window);
    gtk_main();
    return 0;
}

int RunConfigDialog(const std::string& resourceDir) {
    SettingsStore store;
    return RunConfigDialog(store, resourceDir);
}
