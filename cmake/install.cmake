# Installation on Linux, under any prefix (`cmake --install build --prefix
# DIR`), and the Debian package made from the same rules (scripts/package.sh,
# CPack): the program, its menu entry, its icon in the hicolor theme at six
# sizes, its AppStream record, its manual page, the copyright note and the
# changelog; and the command line vuzad-cli with its own manual page.
include(GNUInstallDirs)

# Who answers for the package, in the form Debian asks for (a name and an
# address). The address is a placeholder until the owner names the real one.
set(VUZAD_MAINTAINER "Vuzad developers <vuzad@example.org>")

set(VUZAD_APP_ID org.vuzad.vuzad)
set(VUZAD_PACKAGING ${CMAKE_SOURCE_DIR}/packaging/linux)
set(VUZAD_ICON_SIZES 16 32 48 64 128 256)

# Each size drawn from the icon's shapes by scripts/make-icon.py, the same
# drawing as the Windows icon's.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(VUZAD_ICON_FILES)
foreach(size ${VUZAD_ICON_SIZES})
  set(png ${CMAKE_BINARY_DIR}/icons/${size}/vuzad.png)
  add_custom_command(OUTPUT ${png}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}
                     COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/scripts/make-icon.py --png ${size} ${png}
                     DEPENDS ${CMAKE_SOURCE_DIR}/scripts/make-icon.py)
  list(APPEND VUZAD_ICON_FILES ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# Manual pages are installed compressed, without a time stamp in the gzip
# header, so that two builds give the same package.
find_program(VUZAD_GZIP gzip REQUIRED)
set(VUZAD_MAN_PAGES)
foreach(page vuzad vuzad-cli)
  set(gz ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
  add_custom_command(OUTPUT ${gz}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
                     COMMAND ${VUZAD_GZIP} -9 -n -c ${VUZAD_PACKAGING}/${page}.1 > ${gz}
                     DEPENDS ${VUZAD_PACKAGING}/${page}.1)
  list(APPEND VUZAD_MAN_PAGES ${gz})
endforeach()

# The changelog, compressed the same way, under the name Debian gives a
# package's own changelog.
configure_file(${VUZAD_PACKAGING}/changelog.in ${CMAKE_BINARY_DIR}/changelog @ONLY)
set(VUZAD_CHANGELOG ${CMAKE_BINARY_DIR}/doc/changelog.gz)
add_custom_command(OUTPUT ${VUZAD_CHANGELOG}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
                   COMMAND ${VUZAD_GZIP} -9 -n -c ${CMAKE_BINARY_DIR}/changelog > ${VUZAD_CHANGELOG}
                   DEPENDS ${CMAKE_BINARY_DIR}/changelog)

add_custom_target(vuzad_desktop_files ALL DEPENDS ${VUZAD_ICON_FILES} ${VUZAD_MAN_PAGES} ${VUZAD_CHANGELOG})

install(TARGETS vuzad vuzad-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${VUZAD_PACKAGING}/${VUZAD_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${VUZAD_PACKAGING}/${VUZAD_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${VUZAD_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${VUZAD_PACKAGING}/copyright ${VUZAD_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package: `cpack -G DEB` in a release build (scripts/package.sh).
# Depends is worked out by dpkg-shlibdeps from the libraries the program
# really links (SDL2, libsodium, FreeType, fontconfig, HarfBuzz, FriBidi...); the fonts are read through fontconfig at run time, which no
# library dependency shows, so they are recommended by name.
set(CPACK_PACKAGE_NAME vuzad)
set(CPACK_PACKAGE_VENDOR "Vuzad developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VUZAD_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation, fonts-dejavu-core, fonts-noto-cjk, fonts-noto-color-emoji")
# The summary line comes from the project's description, this is the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Vuzad encrypts and decrypts files in place with a key built bit by bit on an
on-screen key pad: a set of switched-on positions among 4,063,232. An
encrypted file keeps its name and length; its mark is kept in extended
attributes. Around that it offers a folder browser, a finder of encrypted
files, a statistics panel, a byte viewer, secure erase and random numbers
on the clipboard, in one window drawn entirely by the program.")
set(CPACK_GENERATOR DEB)
include(CPack)
