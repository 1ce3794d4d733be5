# The manual page, with the version filled in (QUIMBREL_MANUAL), and its
# compressed copy, which is what gets installed.
include(Gzipped)
configure_file(man/quimbrel-clean.1.in man/quimbrel-clean.1 @ONLY)
set(QUIMBREL_MANUAL ${PROJECT_BINARY_DIR}/man/quimbrel-clean.1)
quimbrel_gzipped(manual ${QUIMBREL_MANUAL} "Compressing the manual page")
install(FILES ${QUIMBREL_MANUAL}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
