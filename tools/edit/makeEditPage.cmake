# Run as a script: the editor's page, one self-contained file with the editor's
# script and the game's (for the test run), each carrying its WebAssembly.
#   cmake -DPAGE=editPage.html -DEDIT=gloz4-edit.js -DGAME=gloz4-pc.js -DWEB=platform/web -DOUT=... -P makeEditPage.cmake
cmake_minimum_required(VERSION 3.25)
include(${WEB}/includeScripts.cmake)
file(READ "${PAGE}" page)
foreach(part EDIT GAME)
  read_page_script(script "${${part}}")
  string(REPLACE "@${part}_SCRIPT@" "${script}" page "${page}")
endforeach()
include_scripts(page "${WEB}")
get_filename_component(dir "${OUT}" DIRECTORY)
file(MAKE_DIRECTORY "${dir}")
file(WRITE "${OUT}.new" "${page}")
file(RENAME "${OUT}.new" "${OUT}")
