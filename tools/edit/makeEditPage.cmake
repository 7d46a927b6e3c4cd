# Run as a script: the editor's page, one self-contained file with the editor's
# script and the game's (for the test run), each carrying its WebAssembly.
#   cmake -DPAGE=editPage.html -DEDIT=gloz4-edit.js -DGAME=gloz4-pc.js -DWEB=platform/web -DOUT=... -P makeEditPage.cmake
cmake_minimum_required(VERSION 3.25)
file(READ "${PAGE}" page)
foreach(part EDIT GAME)
  file(READ "${${part}}" script)
  string(FIND "${script}" "</script" closing)
  if(NOT closing EQUAL -1)
    message(FATAL_ERROR "${${part}} holds a closing script tag and cannot be put in a page as it is")
  endif()
  string(REPLACE "@${part}_SCRIPT@" "${script}" page "${page}")
endforeach()
include(${WEB}/includeScripts.cmake)
include_scripts(page "${WEB}")
get_filename_component(dir "${OUT}" DIRECTORY)
file(MAKE_DIRECTORY "${dir}")
file(WRITE "${OUT}.new" "${page}")
file(RENAME "${OUT}.new" "${OUT}")
