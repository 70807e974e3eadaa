# The application icon, drawn by icon/ into ${CMAKE_BINARY_DIR}/icons as a hicolor tree.
add_executable(tinselgrove-icons icon/IconMain.cpp icon/IconArt.cpp icon/IconRender.cpp)
target_include_directories(tinselgrove-icons PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tinselgrove-icons PRIVATE tg_host)
set(TG_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
add_custom_command(
  OUTPUT ${TG_ICON_DIR}/hicolor/scalable/apps/tinselgrove.svg
  COMMAND tinselgrove-icons ${TG_ICON_DIR}
  DEPENDS tinselgrove-icons
  COMMENT "Drawing the icon into ${TG_ICON_DIR}"
  VERBATIM)
add_custom_target(tinselgrove-icon-files ALL DEPENDS ${TG_ICON_DIR}/hicolor/scalable/apps/tinselgrove.svg)
