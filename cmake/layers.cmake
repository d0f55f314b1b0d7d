# The include check of cmake/check_layers.cmake as a target that every
# library of the program depends on, in the Linux and the Windows build alike.
set(VUZAD_LAYER_STAMP ${CMAKE_BINARY_DIR}/layers.checked)
file(GLOB_RECURSE VUZAD_ALL_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.h ${CMAKE_SOURCE_DIR}/src/*.cpp)
add_custom_command(OUTPUT ${VUZAD_LAYER_STAMP}
                   COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DSTAMP=${VUZAD_LAYER_STAMP}
                           -P ${CMAKE_SOURCE_DIR}/cmake/check_layers.cmake
                   DEPENDS ${VUZAD_ALL_SOURCES} ${CMAKE_SOURCE_DIR}/cmake/check_layers.cmake
                   COMMENT "Checking that includes follow the layers")
add_custom_target(vuzad_layers DEPENDS ${VUZAD_LAYER_STAMP})

# The engine's root (the list of the current folder) and its folder per job.
set(VUZAD_ENGINE_FOLDERS engine engine/crypto engine/runs engine/analysis)

# The digest of a run's pieces has an AVX2 build of its own, chosen at run
# time where the processor has it (engine/runs/piece_digest.h).
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|amd64" OR CMAKE_CXX_COMPILER MATCHES "x86_64")
  set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/src/engine/runs/piece_digest_avx2.cpp
                              PROPERTIES COMPILE_OPTIONS -mavx2)
endif()
