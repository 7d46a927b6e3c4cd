# Emscripten's own toolchain file, found where em-config says Emscripten is
# (Debian's /usr/share/emscripten, or an emsdk's): what emcmake would pass, so
# that the web preset needs no wrapper.
execute_process(COMMAND em-config EMSCRIPTEN_ROOT
  OUTPUT_VARIABLE GLOZ_EMSCRIPTEN_ROOT OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE GLOZ_EM_CONFIG_RESULT ERROR_QUIET)
if(NOT GLOZ_EM_CONFIG_RESULT EQUAL 0 OR NOT EXISTS "${GLOZ_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake")
  message(FATAL_ERROR "the web pages need Emscripten (package emscripten): em-config found no toolchain")
endif()
include("${GLOZ_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake")
