# Included by the page scripts: each @INCLUDE:name.js@ in the page text becomes
# that file of DIR, so that a page's own scripts can live in files of their own.
# A script file's text, refused if it holds a closing script tag, which would
# end the page's script early.
function(read_page_script out_var file)
  file(READ "${file}" text)
  string(FIND "${text}" "</script" closing)
  if(NOT closing EQUAL -1)
    message(FATAL_ERROR "${file} holds a closing script tag and cannot be put in a page as it is")
  endif()
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

function(include_scripts page_var dir)
  set(page "${${page_var}}")
  string(REGEX MATCHALL "@INCLUDE:[A-Za-z0-9_.-]+@" includes "${page}")
  list(REMOVE_DUPLICATES includes)
  foreach(token IN LISTS includes)
    string(REGEX REPLACE "^@INCLUDE:(.*)@$" "\\1" name "${token}")
    read_page_script(included "${dir}/${name}")
    string(REPLACE "${token}" "${included}" page "${page}")
  endforeach()
  set(${page_var} "${page}" PARENT_SCOPE)
endfunction()
