# The screensaver host: the view, its scene and platform ports, and the tinselgrove program.
find_package(PNG REQUIRED)

add_library(tg_host STATIC
  ${CMAKE_CURRENT_LIST_DIR}/TinselgroveView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SceneResources.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FpsOverlay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SsMainScene.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ViewReport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SystemClock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CommandLine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Register.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HostLoop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PngWriter.cpp)
target_link_libraries(tg_host PUBLIC tg_scene tg_settings tg_misc tg_gl tg_datadir PNG::PNG)
# Where the program finds its data: the build tree's when run from it, else the share folder
# relative to the installed program: bin -> share/tinselgrove, or, for a copy (not the
# symlink) in the hack folder, libexec/xscreensaver -> share/tinselgrove.
file(RELATIVE_PATH TG_DATA_RELATIVE
  ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}
  ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/tinselgrove)
file(RELATIVE_PATH TG_HACK_DATA_RELATIVE
  ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver
  ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/tinselgrove)
# The dialog program lives in its own libexec folder (so that the screensaver never loads GTK);
# `tinselgrove --config` runs it from there, or from beside itself in the build tree.
set(TG_CONFIG_LIBEXECDIR ${CMAKE_INSTALL_LIBEXECDIR}/tinselgrove)
file(RELATIVE_PATH TG_CONFIG_RELATIVE
  ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_PREFIX}/${TG_CONFIG_LIBEXECDIR})
file(RELATIVE_PATH TG_HACK_CONFIG_RELATIVE
  ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver
  ${CMAKE_INSTALL_PREFIX}/${TG_CONFIG_LIBEXECDIR})
add_library(tg_datadir STATIC ${CMAKE_CURRENT_LIST_DIR}/DataDir.cpp)
target_compile_definitions(tg_datadir PRIVATE
  TG_BUILD_DATA_DIR="${CMAKE_BINARY_DIR}/data"
  TG_BUILD_EXE_DIR="${CMAKE_CURRENT_BINARY_DIR}"
  TG_INSTALLED_DATA_RELATIVE="${TG_DATA_RELATIVE}"
  TG_INSTALLED_HACK_DATA_RELATIVE="${TG_HACK_DATA_RELATIVE}"
  TG_INSTALLED_CONFIG_RELATIVE="${TG_CONFIG_RELATIVE}"
  TG_INSTALLED_HACK_CONFIG_RELATIVE="${TG_HACK_CONFIG_RELATIVE}")

# Sound notes: the hack-description library knows which tunes are installed.
pkg_check_modules(TG_ALSA REQUIRED IMPORTED_TARGET alsa)
add_library(tg_soundnotes STATIC ${CMAKE_CURRENT_LIST_DIR}/SoundNotes.cpp
                                 ${CMAKE_CURRENT_LIST_DIR}/HackXml.cpp)
target_link_libraries(tg_soundnotes PUBLIC tg_carols PRIVATE PkgConfig::TG_ALSA)

add_executable(tinselgrove ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(tinselgrove PRIVATE tg_host_platform tg_host tg_carols tg_soundnotes)
target_compile_definitions(tinselgrove PRIVATE TG_VERSION="${PROJECT_VERSION}")
# --config runs the dialog program: build it along.
add_dependencies(tinselgrove tinselgrove-config)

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
# The hack description, its tune menu written from the baked carols.
add_executable(tinselgrove-hack-xml ${CMAKE_CURRENT_LIST_DIR}/xscreensaver/MakeHackXml.cpp)
target_link_libraries(tinselgrove-hack-xml PRIVATE tg_soundnotes)
set(TG_HACK_XML ${CMAKE_BINARY_DIR}/xscreensaver/tinselgrove.xml)
set(tg_hack_xml_deps tinselgrove-hack-xml ${CMAKE_CURRENT_LIST_DIR}/xscreensaver/tinselgrove.xml.in)
if(EXISTS ${CMAKE_SOURCE_DIR}/tools/bake/CMakeLists.txt)
  list(APPEND tg_hack_xml_deps ${CMAKE_BINARY_DIR}/data/.baked) # written again after a bake
endif()
add_custom_command(
  OUTPUT ${TG_HACK_XML}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/xscreensaver
  COMMAND tinselgrove-hack-xml ${CMAKE_CURRENT_LIST_DIR}/xscreensaver/tinselgrove.xml.in
          ${CMAKE_BINARY_DIR}/data ${TG_HACK_XML}
  DEPENDS ${tg_hack_xml_deps}
  COMMENT "Writing the XScreenSaver hack description")
add_custom_target(tinselgrove-hack-description ALL DEPENDS ${TG_HACK_XML})
if(EXISTS ${CMAKE_SOURCE_DIR}/tools/bake/CMakeLists.txt)
  add_dependencies(tinselgrove-hack-description tinselgrove-data)
endif()
install(FILES ${TG_HACK_XML} DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tinselgrove)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/xscreensaver/tinselgrove.6x
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
