# Run by CPack on the staged files: Debian keeps the programs of a package of
# the games section in /usr/games, and its PATH has that folder. The launcher
# finds the levels from its own folder, one level below /usr either way.
set(STAGE "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
file(GLOB PROGRAMS "${STAGE}/bin/*")
file(MAKE_DIRECTORY "${STAGE}/games")
foreach(PROGRAM ${PROGRAMS})
  get_filename_component(NAME "${PROGRAM}" NAME)
  file(RENAME "${PROGRAM}" "${STAGE}/games/${NAME}")
endforeach()
file(REMOVE_RECURSE "${STAGE}/bin")
