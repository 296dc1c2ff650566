# Install rules and the Debian package. The program finds its bundled drive
# relative to its own place (PREFIX/bin -> PREFIX/share/sambrelovintrax), so
# an installed tree works wherever it is put.
include(GNUInstallDirs)

# The man page is kept compressed, as Debian keeps man pages.
set(MAN_PAGE_GZ ${CMAKE_BINARY_DIR}/sambrelovintrax.1.gz)
add_custom_command(OUTPUT ${MAN_PAGE_GZ}
  COMMAND gzip -9 -n -c ${CMAKE_SOURCE_DIR}/packaging/sambrelovintrax.1 > ${MAN_PAGE_GZ}
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/sambrelovintrax.1
  COMMENT "Compressing the man page")
# The Debian changelog likewise, under the name lintian looks for in a
# native package.
set(CHANGELOG_GZ ${CMAKE_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${CHANGELOG_GZ}
  COMMAND gzip -9 -n -c ${CMAKE_SOURCE_DIR}/packaging/changelog > ${CHANGELOG_GZ}
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog
  COMMENT "Compressing the changelog")
add_custom_target(man_page DEPENDS ${MAN_PAGE_GZ} ${CHANGELOG_GZ})
add_dependencies(sambrelovintrax man_page)

install(TARGETS sambrelovintrax RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The bundled drive with its order files (they keep the sound numbers).
install(DIRECTORY ${BUNDLED_DRIVE}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/sambrelovintrax
  PATTERN ".keep" EXCLUDE)
install(FILES ${MAN_PAGE_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The licence as Debian keeps it: the copyright file names it, the full text
# is the system's own copy in /usr/share/common-licenses.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${CHANGELOG_GZ} DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/sambrelovintrax.bash-completion
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME sambrelovintrax)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/sambrelovintrax.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The song files' MIME type, which the desktop entry opens.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/sambrelovintrax-mime.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME sambrelovintrax.xml)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/sambrelovintrax.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# cpack -G DEB: the library packages come from the binary's own links.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sambrelovintrax)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "text-mode music editor with FM synthesis and MIDI")
set(CPACK_PACKAGE_DESCRIPTION "A full-screen music editor for the terminal: songs of 16 tracks on pages\n\
of 16 lines, an arrangement list, playback through an emulated FM\n\
synthesizer chip and through MIDI (built-in synthesizer, ALSA or JACK).")
set(CPACK_PACKAGE_CONTACT "Sambrelovintrax developers <developers@sambrelovintrax.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window draws with the console fonts of console-setup-linux: without
# them it cannot open, and from a desktop menu nobody would see why.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "console-setup-linux")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "timgm6mb-soundfont")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "jackd")
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
include(CPack)
