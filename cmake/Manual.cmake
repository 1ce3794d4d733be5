# The manual page, with the version filled in (QUIMBREL_MANUAL), and its
# copy compressed as Debian wants it (gzip -9n: no name, no time stamp, so
# the same page gives the same bytes), which is what gets installed.
configure_file(man/quimbrel-clean.1.in man/quimbrel-clean.1 @ONLY)
set(QUIMBREL_MANUAL ${PROJECT_BINARY_DIR}/man/quimbrel-clean.1)
set(QUIMBREL_MANUAL_GZ ${QUIMBREL_MANUAL}.gz)
find_program(QUIMBREL_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${QUIMBREL_MANUAL_GZ}
  COMMAND ${QUIMBREL_GZIP} -9nf ${QUIMBREL_MANUAL} -c > ${QUIMBREL_MANUAL_GZ}
  DEPENDS ${QUIMBREL_MANUAL}
  COMMENT "Compressing the manual page")
add_custom_target(manual ALL DEPENDS ${QUIMBREL_MANUAL_GZ})
install(FILES ${QUIMBREL_MANUAL_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
