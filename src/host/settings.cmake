# The persistent preference store (GLib key file).
pkg_check_modules(TG_SETTINGS_GLIB REQUIRED IMPORTED_TARGET glib-2.0)
add_library(tg_settings STATIC ${CMAKE_CURRENT_LIST_DIR}/SettingsStore.cpp)
target_link_libraries(tg_settings PRIVATE PkgConfig::TG_SETTINGS_GLIB)
