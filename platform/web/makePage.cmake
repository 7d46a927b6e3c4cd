# Run as a script: one self-contained page from the shell and the program's
# script, which carries the WebAssembly and the levels inside it.
#   cmake -DSHELL=shell.html -DSCRIPT=gloz4-pc.js -DOUT=page.html -DBUILD=pc -DTITLE=... \
#         [-DDEVICES=devices.js] -P makePage.cmake
cmake_minimum_required(VERSION 3.25)
file(READ "${SHELL}" page)
get_filename_component(shell_dir "${SHELL}" DIRECTORY)
include(${shell_dir}/includeScripts.cmake)
include_scripts(page "${shell_dir}")
read_page_script(script "${SCRIPT}")
string(REPLACE "@TITLE@" "${TITLE}" page "${page}")
string(REPLACE "@BUILD@" "${BUILD}" page "${page}")
string(REPLACE "@FACTORY@" "createGloz4" page "${page}")
# The page's own scripts first, so that nothing in the program's script is
# taken for a placeholder.
if(DEVICES)
  file(READ "${DEVICES}" devices)
  string(REPLACE "@DEVICES@" "${devices}" page "${page}")
endif()
string(REPLACE "@SCRIPT@" "${script}" page "${page}")
get_filename_component(dir "${OUT}" DIRECTORY)
file(MAKE_DIRECTORY "${dir}")
file(WRITE "${OUT}.new" "${page}")
file(RENAME "${OUT}.new" "${OUT}")
