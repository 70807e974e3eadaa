# The screensaver host: the view, its scene and platform ports, and the tinselgrove program.
find_package(PNG REQUIRED)

add_library(tg_host STATIC
  ${CMAKE_CURRENT_LIST_DIR}/TinselgroveView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SceneResources.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FpsOverlay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SsMainScene.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SystemClock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommandLine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DataDir.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HostLoop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PngWriter.cpp)
target_link_libraries(tg_host PUBLIC tg_scene tg_settings tg_misc tg_gl PNG::PNG)
# Where the program finds its data: the build tree's when run from it, else the share folder
# relative to the installed program: bin -> share/tinselgrove, or, for a copy (not the
# symlink) in the hack folder, libexec/xscreensaver -> share/tinselgrove.
file(RELATIVE_PATH TG_DATA_RELATIVE
  ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}
  ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/tinselgrove)
file(RELATIVE_PATH TG_HACK_DATA_RELATIVE
  ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver
  ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/tinselgrove)
target_compile_definitions(tg_host PRIVATE
  TG_BUILD_DATA_DIR="${CMAKE_BINARY_DIR}/data"
  TG_BUILD_EXE_DIR="${CMAKE_CURRENT_BINARY_DIR}"
  TG_INSTALLED_DATA_RELATIVE="${TG_DATA_RELATIVE}"
  TG_INSTALLED_HACK_DATA_RELATIVE="${TG_HACK_DATA_RELATIVE}")

add_executable(tinselgrove ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(tinselgrove PRIVATE tg_host_platform tg_host tg_carols)
target_compile_definitions(tinselgrove PRIVATE TG_VERSION="${PROJECT_VERSION}")
if(TARGET tg_config)
  target_link_libraries(tinselgrove PRIVATE tg_config)
  target_compile_definitions(tinselgrove PRIVATE TG_HAVE_CONFIG_DIALOG)
endif()

# The program goes on PATH; XScreenSaver finds its hacks in its own folder, where a relative
# symlink points back at it (so the tree can be moved or packaged as it is).
install(TARGETS tinselgrove RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
file(RELATIVE_PATH TG_HACK_LINK
  ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver
  ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/tinselgrove)
install(CODE "
  set(hackdir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver\")
  file(MAKE_DIRECTORY \"\${hackdir}\")
  file(REMOVE \"\${hackdir}/tinselgrove\")
  file(CREATE_LINK \"${TG_HACK_LINK}\" \"\${hackdir}/tinselgrove\" SYMBOLIC)
  message(STATUS \"Installing: \${hackdir}/tinselgrove -> ${TG_HACK_LINK}\")")
install(DIRECTORY ${CMAKE_BINARY_DIR}/data/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tinselgrove
        OPTIONAL PATTERN ".baked" EXCLUDE)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/xscreensaver/tinselgrove.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/xscreensaver/tinselgrove.6x
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
