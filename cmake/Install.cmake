# cmake --install: the game, the relay and the tools in bin/; the string tables in
# share/tictactics/ (found by the game from its own location); a desktop entry and its icon; the relay's
# systemd unit and the environment file of its options (below).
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

# The relay as a systemd service: the unit, pointing at the relay and the environment file of this
# install's prefix (resolved when installing, so --prefix applies), and the environment file of its
# options, left alone when one is already there (the operator's).
install(CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(SYSCONFDIR /etc)
  else()
    set(SYSCONFDIR \"\${CMAKE_INSTALL_PREFIX}/etc\")
  endif()
  set(BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  set(unit \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/lib/systemd/system/tictactics-relay.service\")
  message(STATUS \"Installing: \${unit}\")
  configure_file(\"${PROJECT_SOURCE_DIR}/assets/systemd/tictactics-relay.service.in\" \"\${unit}\" @ONLY)
  set(environment \"\$ENV{DESTDIR}\${SYSCONFDIR}/default/tictactics-relay\")
  if(NOT EXISTS \"\${environment}\")
    message(STATUS \"Installing: \${environment}\")
    configure_file(\"${PROJECT_SOURCE_DIR}/assets/systemd/tictactics-relay.env\" \"\${environment}\" COPYONLY)
  endif()
")
