# The Windows program, cross-built with mingw-w64 (cmake/mingw-w64-x86_64.cmake):
# the program's own code as on Linux, the platform layer from
# src/platform/win32/ with text drawn by GDI and laid out by Uniscribe, an
# icon and a version resource.
# Tests are the unit tests of the pure code and of the run (the latter with
# the test carrier), and the scenarios, run under Wine.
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
# The creation time and the named streams (the marker, the key check and a
# run's mark) are linked into each program by itself: the system's own in
# the program that ships, and with VUZAD_TEST_CARRIER a test double of the
# two (src/platform/win32/test_carrier.cpp) in the unit tests and in a test
# build of the program, for Wine, whose view of a Linux file system keeps
# neither.
set(VUZAD_CARRIER_PATTERN "src/platform/win32/(creation_time|key_check_stream|test_carrier)\\.cpp$")
list(FILTER VUZAD_PLATFORM_SOURCES EXCLUDE REGEX ${VUZAD_CARRIER_PATTERN})
list(APPEND VUZAD_SOURCES ${VUZAD_PLATFORM_SOURCES})
set(VUZAD_SYSTEM_CARRIER src/platform/win32/creation_time.cpp src/platform/win32/key_check_stream.cpp)
option(VUZAD_TEST_CARRIER "Link the test carrier into the unit tests and build carrier/vuzad.exe with it" OFF)
if(VUZAD_TEST_CARRIER)
  set(VUZAD_TESTS_CARRIER src/platform/win32/test_carrier.cpp)
else()
  set(VUZAD_TESTS_CARRIER ${VUZAD_SYSTEM_CARRIER})
endif()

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

add_executable(vuzad WIN32 src/main_windows.cpp ${CMAKE_BINARY_DIR}/vuzad.rc ${VUZAD_SYSTEM_CARRIER})
target_link_libraries(vuzad PRIVATE vuzad_core)
# The console program, with the system's own carrier as vuzad.exe has.
add_executable(vuzad-cli src/main_cli.cpp ${VUZAD_SYSTEM_CARRIER})
target_link_libraries(vuzad-cli PRIVATE vuzad_cli)
target_link_options(vuzad-cli PRIVATE -municode -s)
# The shipped exe carries no symbols; the tests keep theirs for backtraces.
target_link_options(vuzad PRIVATE -s)

# The test build of the program: the same exe but for the test carrier, as
# build-windows/carrier/vuzad.exe, for the end-to-end runs under Wine. The
# installer never takes it (it packs the target vuzad).
if(VUZAD_TEST_CARRIER)
  add_executable(vuzad_carrier WIN32 src/main_windows.cpp ${CMAKE_BINARY_DIR}/vuzad.rc ${VUZAD_TESTS_CARRIER})
  target_link_libraries(vuzad_carrier PRIVATE vuzad_core)
  set_target_properties(vuzad_carrier PROPERTIES OUTPUT_NAME vuzad RUNTIME_OUTPUT_DIRECTORY
                                                                   ${CMAKE_BINARY_DIR}/carrier)
endif()

# GoogleTest from Debian's sources, built with the cross compiler.
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# The unit tests of code that makes no system call, the tests of the run
# (its planner, record and store, the run on a file and its recovery, the
# crash tables, the key check, the record of encrypted files and the
# safeguards) on the Win32 file layer and state folder, the scenarios
# (driven through the scripted window and the virtual clock), plus the
# Windows-only tests. Where the marker, the key check or a run's mark must
# be on a real file, the tests read and write them through the carrier
# (support/file_helpers.h).
set(VUZAD_WINDOWS_TESTS
    unit/chart_layout unit/digit_mask unit/erase_passes unit/frame_turns unit/key_position unit/keystream
    unit/font_cmap unit/font_fallback unit/list_navigation unit/paths unit/random_numbers unit/screen_scale
    unit/shared_random unit/statistics unit/tables unit/text_layout unit/utf16_names
    unit/viewer_layout
    unit/run_plan unit/run_record unit/run_store_crash unit/run_recovery unit/cipher_file unit/key_check
    unit/encryption_record
    scenario/key_editor scenario/random_panel scenario/shell scenario/statistics_panel
    scenario/safeguards scenario/unfinished_run)
set(VUZAD_TEST_SOURCES)
foreach(name ${VUZAD_WINDOWS_TESTS})
  list(APPEND VUZAD_TEST_SOURCES tests/${name}_test.cpp)
endforeach()
file(GLOB VUZAD_DOUBLES CONFIGURE_DEPENDS src/platform/doubles/*.cpp)
file(GLOB VUZAD_WIN32_TEST_SOURCES CONFIGURE_DEPENDS tests/windows/*_test.cpp)
list(APPEND VUZAD_WIN32_TEST_SOURCES ${VUZAD_DOUBLES} tests/support/scenario.cpp
     tests/windows/state_home_win32.cpp tests/windows/not_under_wine.cpp tests/windows/file_helpers_win32.cpp)
add_executable(vuzad_tests ${VUZAD_TEST_SOURCES} ${VUZAD_WIN32_TEST_SOURCES} ${VUZAD_TESTS_CARRIER})
target_include_directories(vuzad_tests PRIVATE tests)
target_link_libraries(vuzad_tests PRIVATE vuzad_core GTest::gtest GTest::gtest_main)
target_compile_definitions(vuzad_tests PRIVATE VUZAD_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
if(VUZAD_TEST_CARRIER)
  target_compile_definitions(vuzad_tests PRIVATE VUZAD_TEST_CARRIER)
endif()

add_executable(vuzad_transform_driver tests/cross/transform_driver.cpp ${VUZAD_SYSTEM_CARRIER})
target_link_libraries(vuzad_transform_driver PRIVATE vuzad_core)

add_executable(creation_time_probe tests/windows/creation_time_probe.cpp ${VUZAD_SYSTEM_CARRIER})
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
