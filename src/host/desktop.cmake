# Desktop integration: the settings dialog in the application menu with its icon (drawn by the
# baker into ${CMAKE_BINARY_DIR}/icons), AppStream metainfo, and mate-screensaver's entry.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/desktop/tinselgrove.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/desktop/example.tinselgrove.Tinselgrove.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# mate-screensaver runs only programs in the hack folders it knows (XScreenSaver's among them),
# named by their full path.
set(TG_HACK_PATH ${CMAKE_INSTALL_FULL_LIBEXECDIR}/xscreensaver/tinselgrove)
configure_file(${CMAKE_CURRENT_LIST_DIR}/desktop/tinselgrove-screensaver.desktop.in
               ${CMAKE_CURRENT_BINARY_DIR}/screensavers/tinselgrove.desktop @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/screensavers/tinselgrove.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications/screensavers)
install(DIRECTORY ${CMAKE_BINARY_DIR}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons
        OPTIONAL)
