# cmake --install: the game, the relay and the tools in bin/; the string tables in
# share/tictactics/ (found by the game from its own location); a desktop entry and its icon.
include(GNUInstallDirs)

install(TARGETS
  tictactics
  tictactics-relay
  tictactics-arena
  tictactics-relay-load
  tictactics-frame-bench
  tictactics-overlay-shots
  tictactics-play-shots
  tictactics-preview
  tictactics-engine-demo
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/locales DESTINATION ${CMAKE_INSTALL_DATADIR}/tictactics)
install(FILES ${PROJECT_SOURCE_DIR}/assets/desktop/tictactics.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/assets/desktop/tictactics.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
