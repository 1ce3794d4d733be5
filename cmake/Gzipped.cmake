# quimbrel_gzipped(<target> <file> <comment>): <file>.gz made from <file>
# at every build, as Debian wants a manual page or changelog compressed
# (gzip -9n: no name, no time stamp, so the same file gives the same bytes).
find_program(QUIMBREL_GZIP gzip REQUIRED)
function(quimbrel_gzipped target file comment)
  add_custom_command(OUTPUT ${file}.gz
    COMMAND ${QUIMBREL_GZIP} -9nf ${file} -c > ${file}.gz
    DEPENDS ${file}
    COMMENT "${comment}")
  add_custom_target(${target} ALL DEPENDS ${file}.gz)
endfunction()
