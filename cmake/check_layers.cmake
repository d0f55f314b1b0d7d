# Fails when a source file includes a header from a layer above its own, so a
# loop between the folders cannot come back unnoticed. Run by the build
# (cmake -DSOURCE_DIR=... -DSTAMP=... -P check_layers.cmake) before anything
# compiles. The layers, lowest first; each may include only its own and those
# below it:
#   base, platform, engine, ui, features, shell
# and a feature may include, besides its own folder, only features/browse,
# whose list and selection are the input of every other function.
# The platform's own folder holds its interfaces; one folder per system
# implements them (posix, sdl, win32, and doubles for the tests). Code above
# the platform, and the interfaces themselves, include only the interfaces;
# an implementation includes the interfaces and its own folder.
set(VUZAD_LAYERS base platform engine ui features shell)
# The command line (cli/) is a front end beside the window's layers: it
# stands on the engine and may include only base, platform, engine and
# itself; nothing but itself and the entry points includes it.
set(VUZAD_CLI_BELOW base platform engine)

function(layer_rank path out)
  string(REGEX MATCH "^[a-z_]+" first "${path}")
  list(FIND VUZAD_LAYERS "${first}" rank)
  set(${out} ${rank} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}/src" "${SOURCE_DIR}/src/*.h" "${SOURCE_DIR}/src/*.cpp")
set(problems "")
foreach(source ${sources})
  string(REGEX MATCH "^[a-z_]+" own_top "${source}")
  file(STRINGS "${SOURCE_DIR}/src/${source}" cli_lines REGEX "^#include \"")
  foreach(line ${cli_lines})
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
    string(REGEX MATCH "^[a-z_]+" their_top "${header}")
    if(own_top STREQUAL "cli" AND NOT their_top STREQUAL "cli")
      list(FIND VUZAD_CLI_BELOW "${their_top}" allowed)
      list(FIND VUZAD_LAYERS "${their_top}" known)
      if(allowed EQUAL -1 AND NOT known EQUAL -1)
        string(APPEND problems "  ${source} includes ${header}: the command line stands on the engine alone\n")
      endif()
    elseif(their_top STREQUAL "cli" AND NOT own_top STREQUAL "cli" AND source MATCHES "/")
      string(APPEND problems "  ${source} includes ${header}, the command line's own\n")
    endif()
  endforeach()
  layer_rank("${source}" own)
  if(own EQUAL -1)
    continue()   # the program's entry points at the top of src/ may include anything
  endif()
  string(REGEX MATCH "^features/[a-z_]+" own_feature "${source}")
  file(STRINGS "${SOURCE_DIR}/src/${source}" lines REGEX "^#include \"")
  foreach(line ${lines})
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
    layer_rank("${header}" theirs)
    if(theirs EQUAL -1)
      continue()
    endif()
    string(REGEX MATCH "^platform/[a-z0-9_]+/" their_system "${header}")
    string(REGEX MATCH "^platform/[a-z0-9_]+/" own_system "${source}")
    if(their_system AND NOT their_system STREQUAL own_system)
      string(APPEND problems "  ${source} includes ${header}, one system's implementation\n")
    endif()
    if(theirs GREATER own)
      string(APPEND problems "  ${source} includes ${header}, a layer above its own\n")
    elseif(own_feature AND theirs EQUAL own)
      string(REGEX MATCH "^features/[a-z_]+" their_feature "${header}")
      if(NOT their_feature STREQUAL own_feature AND NOT their_feature STREQUAL "features/browse")
        string(APPEND problems "  ${source} includes ${header}, another feature's own\n")
      endif()
    endif()
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "Includes against the layers (base < platform < engine < ui < features < shell):\n${problems}")
endif()
if(STAMP)
  file(TOUCH "${STAMP}")
endif()
