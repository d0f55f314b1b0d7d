# The Windows program, cross-built with mingw-w64 (cmake/mingw-w64-x86_64.cmake):
# the program's own code as on Linux, the platform layer from
# src/platform/win32/ with text drawn by GDI and laid out by Uniscribe, an
# icon and a version resource.
# Tests are the pure code's unit tests, run under Wine.
enable_language(RC)

# Everything outside the platform folder is free of system calls; of the
# platform, the interfaces' own folder holds only shared pure code, and
# win32/ implements them where posix/ and sdl/ do on Linux. One library here,
# after the same check of the layers as on Linux.
file(GLOB_RECURSE VUZAD_SOURCES CONFIGURE_DEPENDS src/*.cpp)
list(FILTER VUZAD_SOURCES EXCLUDE REGEX "src/platform/")
list(FILTER VUZAD_SOURCES EXCLUDE REGEX "src/main(_windows|_cli)?\\.cpp$")
# The command line is a program of its own (vuzad-cli.exe, below).
list(FILTER VUZAD_SOURCES EXCLUDE REGEX "src/cli/")
file(GLOB VUZAD_PLATFORM_SOURCES CONFIGURE_DEPENDS src/platform/*.cpp src/platform/win32/*.cpp)
list(APPEND VUZAD_SOURCES ${VUZAD_PLATFORM_SOURCES})

add_library(vuzad_core STATIC ${VUZAD_SOURCES})
add_dependencies(vuzad_core vuzad_layers)
target_include_directories(vuzad_core PUBLIC src)
# Unicode throughout: every Windows call takes UTF-16 names.
target_compile_definitions(vuzad_core PUBLIC UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)
# libsodium, cross-built from Debian's source package into the build folder
# (scripts/build-libsodium-windows.sh), linked statically.
set(VUZAD_SODIUM ${CMAKE_BINARY_DIR}/libsodium)
if(NOT EXISTS ${VUZAD_SODIUM}/lib/libsodium.a)
  message(FATAL_ERROR "libsodium for Windows is missing: run scripts/build-libsodium-windows.sh")
endif()
target_include_directories(vuzad_core PUBLIC ${VUZAD_SODIUM}/include)
target_compile_definitions(vuzad_core PUBLIC SODIUM_STATIC)
# xxHash is used header-only (XXH_INLINE_ALL); Debian's header is copied
# aside, since the cross compiler must not search the Linux include folder.
configure_file(/usr/include/xxhash.h ${CMAKE_BINARY_DIR}/xxhash/xxhash.h COPYONLY)
target_include_directories(vuzad_core PRIVATE ${CMAKE_BINARY_DIR}/xxhash)
target_link_libraries(vuzad_core PUBLIC ${VUZAD_SODIUM}/lib/libsodium.a user32 gdi32 usp10 advapi32)

# The command line, a console program on the same library: CLI11 is used
# header-only, copied aside from Debian's package as xxHash is.
file(GLOB VUZAD_CLI_SOURCES CONFIGURE_DEPENDS src/cli/*.cpp)
add_library(vuzad_cli STATIC ${VUZAD_CLI_SOURCES})
add_dependencies(vuzad_cli vuzad_layers)
file(COPY /usr/include/CLI DESTINATION ${CMAKE_BINARY_DIR}/cli11)
target_include_directories(vuzad_cli PUBLIC ${CMAKE_BINARY_DIR}/cli11)
target_link_libraries(vuzad_cli PUBLIC vuzad_core)
add_executable(vuzad-cli src/main_cli.cpp)
target_link_libraries(vuzad-cli PRIVATE vuzad_cli)
target_link_options(vuzad-cli PRIVATE -municode -s)

find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(VUZAD_ICON ${CMAKE_BINARY_DIR}/vuzad.ico)
add_custom_command(OUTPUT ${VUZAD_ICON}
                   COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/scripts/make-icon.py ${VUZAD_ICON}
                   DEPENDS ${CMAKE_SOURCE_DIR}/scripts/make-icon.py)
string(REPLACE "." "," VUZAD_VERSION_COMMAS "${PROJECT_VERSION},0")
set(VUZAD_VERSION_DOTS "${PROJECT_VERSION}.0")
set(VUZAD_MANIFEST ${CMAKE_BINARY_DIR}/vuzad.manifest)
configure_file(src/platform/win32/vuzad.manifest ${VUZAD_MANIFEST} @ONLY)
configure_file(src/platform/win32/vuzad.rc.in ${CMAKE_BINARY_DIR}/vuzad.rc @ONLY)
set_source_files_properties(${CMAKE_BINARY_DIR}/vuzad.rc PROPERTIES OBJECT_DEPENDS "${VUZAD_ICON};${VUZAD_MANIFEST}")

add_executable(vuzad WIN32 src/main_windows.cpp ${CMAKE_BINARY_DIR}/vuzad.rc)
target_link_libraries(vuzad PRIVATE vuzad_core)
# The shipped exe carries no symbols; the tests keep theirs for backtraces.
target_link_options(vuzad PRIVATE -s)

# GoogleTest from Debian's sources, built with the cross compiler.
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# The unit tests of code that makes no system call, the scenarios that need
# neither extended attributes nor POSIX calls (driven through the scripted
# window and the virtual clock), plus the Windows-only tests.
set(VUZAD_WINDOWS_TESTS
    unit/chart_layout unit/digit_mask unit/erase_passes unit/frame_turns unit/key_position unit/keystream
    unit/font_cmap unit/font_fallback unit/list_navigation unit/paths unit/random_numbers unit/screen_scale
    unit/shared_random unit/statistics unit/tables unit/text_layout unit/utf16_names
    unit/viewer_layout
    scenario/key_editor scenario/random_panel scenario/shell scenario/statistics_panel)
set(VUZAD_TEST_SOURCES)
foreach(name ${VUZAD_WINDOWS_TESTS})
  list(APPEND VUZAD_TEST_SOURCES tests/${name}_test.cpp)
endforeach()
file(GLOB VUZAD_DOUBLES CONFIGURE_DEPENDS src/platform/doubles/*.cpp)
file(GLOB VUZAD_WIN32_TEST_SOURCES CONFIGURE_DEPENDS tests/windows/*_test.cpp)
list(APPEND VUZAD_WIN32_TEST_SOURCES ${VUZAD_DOUBLES} tests/support/scenario.cpp
     tests/windows/state_home_win32.cpp tests/windows/not_under_wine.cpp)
add_executable(vuzad_tests ${VUZAD_TEST_SOURCES} ${VUZAD_WIN32_TEST_SOURCES})
target_include_directories(vuzad_tests PRIVATE tests)
target_link_libraries(vuzad_tests PRIVATE vuzad_core GTest::gtest GTest::gtest_main)
target_compile_definitions(vuzad_tests PRIVATE VUZAD_SOURCE_DIR="${CMAKE_SOURCE_DIR}")

add_executable(vuzad_transform_driver tests/cross/transform_driver.cpp)
target_link_libraries(vuzad_transform_driver PRIVATE vuzad_core)

add_executable(creation_time_probe tests/windows/creation_time_probe.cpp)
target_link_libraries(creation_time_probe PRIVATE vuzad_core)
target_link_options(creation_time_probe PRIVATE -municode)

# The installer, build-windows/vuzad-setup.exe: NSIS from Debian, 64-bit
# (packaging/windows/vuzad.nsi).
find_program(VUZAD_MAKENSIS makensis REQUIRED)
set(VUZAD_SETUP ${CMAKE_BINARY_DIR}/vuzad-setup.exe)
set(VUZAD_NSIS_SCRIPT ${CMAKE_SOURCE_DIR}/packaging/windows/vuzad.nsi)
add_custom_command(OUTPUT ${VUZAD_SETUP}
                   COMMAND ${VUZAD_MAKENSIS} -V2 -DVERSION=${PROJECT_VERSION} -DEXE=$<TARGET_FILE:vuzad>
                           -DCLIEXE=$<TARGET_FILE:vuzad-cli>
                           -DICON=${VUZAD_ICON} -DOUTFILE=${VUZAD_SETUP} ${VUZAD_NSIS_SCRIPT}
                   DEPENDS vuzad vuzad-cli ${VUZAD_NSIS_SCRIPT} ${VUZAD_ICON}
                   COMMENT "Making the installer vuzad-setup.exe")
add_custom_target(vuzad_setup DEPENDS ${VUZAD_SETUP})
