# Desktop integration: the settings dialog in the application menu with its icon (drawn by the
# baker into ${CMAKE_BINARY_DIR}/icons), AppStream metainfo, and mate-screensaver's entry.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/desktop/tinselgrove.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/desktop/example.tinselgrove.Tinselgrove.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/desktop/tinselgrove-screensaver.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications/screensavers RENAME tinselgrove.desktop)
install(DIRECTORY ${CMAKE_BINARY_DIR}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons
        OPTIONAL)
