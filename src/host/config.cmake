# The configuration sheet (GTK 3).  Its window description is compiled into the library as a
# GResource, so the program needs no data file to show it.
pkg_check_modules(TG_GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
find_program(TG_GLIB_COMPILE_RESOURCES glib-compile-resources REQUIRED)

set(tg_config_dir ${CMAKE_CURRENT_LIST_DIR}/config)
set(tg_config_resources ${CMAKE_CURRENT_BINARY_DIR}/tg_config_resources.c)
add_custom_command(
  OUTPUT ${tg_config_resources}
  COMMAND ${TG_GLIB_COMPILE_RESOURCES} --generate-source --manual-register --c-name tg_config
          --sourcedir=${tg_config_dir} --target=${tg_config_resources}
          ${tg_config_dir}/config.gresource.xml
  DEPENDS ${tg_config_dir}/config.gresource.xml ${tg_config_dir}/ConfigSheet.ui
  COMMENT "Compiling the configuration sheet resources")

add_library(tg_config STATIC ${tg_config_dir}/ConfigSheet.cpp ${tg_config_dir}/ConfigDialog.cpp
                             ${tg_config_resources})
# The tune titles and file names come from the carol tables.
target_link_libraries(tg_config PUBLIC tg_settings PkgConfig::TG_GTK3 PRIVATE tg_carols)
# The web-site button opens the installed README, else (from the build tree) the source's.
target_compile_definitions(tg_config PRIVATE TG_SOURCE_README="${CMAKE_SOURCE_DIR}/README.md")

# The dialog as a program of its own, run by `tinselgrove --config`.
add_executable(tinselgrove-config ${tg_config_dir}/ConfigMain.cpp)
target_link_libraries(tinselgrove-config PRIVATE tg_config tg_datadir)
install(TARGETS tinselgrove-config RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/tinselgrove)
