# The licence and the changelog under share/doc/quimbrel-clean, and, in the
# top-level project, the Debian package (cpack -G DEB): everything `cmake
# --install` puts, under /usr, with the shared libraries' packages, ncurses
# and the C++ runtime among them, found by dpkg-shlibdeps.
set(CPACK_PACKAGE_CONTACT "quimbrel-clean maintainers <${QUIMBREL_BUG_ADDRESS}>")

# The copyright file in Debian's machine-readable format.
configure_file(packaging/copyright.in doc/copyright @ONLY)

include(Gzipped)
configure_file(packaging/changelog.in doc/changelog @ONLY)
quimbrel_gzipped(changelog ${PROJECT_BINARY_DIR}/doc/changelog "Compressing the changelog")
install(FILES ${PROJECT_BINARY_DIR}/doc/copyright ${PROJECT_BINARY_DIR}/doc/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
# What lintian is told to expect of the package: the Ansible module's
# interpreter line.
install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
  RENAME quimbrel-clean)

# A project that builds this one inside it makes its own package.
if(NOT QUIMBREL_TOP_LEVEL)
  return()
endif()
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quimbrel-clean)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "clean the high-score lists in a Quimbrel data file")
set(CPACK_PACKAGE_DESCRIPTION [[quimbrel-clean replaces one or all four of the high-score lists in the
Quimbrel maths game's data file quimbrel.dat with a built-in list of
twelve entries, from a one-screen menu in the terminal. Every other byte
of the file stays as it was, and each save replaces the file safely.]])
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
