# The bash completion, installed where bash-completion loads a command's
# completion the first time the command is completed: the completionsdir
# that pkg-config's bash-completion names, taken relative to its own prefix
# and put under ours, so that an install into /usr, /usr/local or
# ~/.local lands where that prefix's bash-completion looks. Without
# bash-completion's pkg-config file the usual place is taken.
set(QUIMBREL_BASH_COMPLETION_FALLBACK "${CMAKE_INSTALL_DATADIR}/bash-completion/completions")
set(QUIMBREL_BASH_COMPLETION_FOUND "${QUIMBREL_BASH_COMPLETION_FALLBACK}")
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
  pkg_get_variable(QUIMBREL_BASH_COMPLETION_PC_DIR bash-completion completionsdir)
  pkg_get_variable(QUIMBREL_BASH_COMPLETION_PC_PREFIX bash-completion prefix)
  if(QUIMBREL_BASH_COMPLETION_PC_DIR AND QUIMBREL_BASH_COMPLETION_PC_PREFIX)
    string(LENGTH "${QUIMBREL_BASH_COMPLETION_PC_PREFIX}/" quimbrel_prefix_length)
    string(SUBSTRING "${QUIMBREL_BASH_COMPLETION_PC_DIR}" 0 ${quimbrel_prefix_length} quimbrel_dir_start)
    if(quimbrel_dir_start STREQUAL "${QUIMBREL_BASH_COMPLETION_PC_PREFIX}/")
      string(SUBSTRING "${QUIMBREL_BASH_COMPLETION_PC_DIR}" ${quimbrel_prefix_length} -1
             QUIMBREL_BASH_COMPLETION_FOUND)
    endif()
  endif()
endif()
set(QUIMBREL_BASH_COMPLETION_DIR "${QUIMBREL_BASH_COMPLETION_FOUND}" CACHE STRING
    "Where the bash completion is installed, relative to the prefix")
install(FILES completion/quimbrel-clean.bash
        DESTINATION ${QUIMBREL_BASH_COMPLETION_DIR}
        RENAME quimbrel-clean)
