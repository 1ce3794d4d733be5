# The copyright and the licence as LICENSE states them, for --version, the
# manual page and the package's copyright file:
#   QUIMBREL_COPYRIGHT    "2026 The quimbrel-clean authors"
#   QUIMBREL_LICENSE_TEXT the licence's terms, in the copyright file's
#                         layout: one blank in, " ." for an empty line
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
if(NOT license MATCHES "Copyright \\(c\\) ([^\n]*)")
  message(FATAL_ERROR "LICENSE has no line \"Copyright (c) ...\"")
endif()
set(QUIMBREL_COPYRIGHT "${CMAKE_MATCH_1}")
string(FIND "${license}" "Permission is hereby granted" terms)
string(SUBSTRING "${license}" ${terms} -1 license)
string(STRIP "${license}" license)
string(REPLACE "\n\n" "\n.\n" license "${license}")
string(REPLACE "\n" "\n " license "${license}")
set(QUIMBREL_LICENSE_TEXT " ${license}")
unset(license)
unset(terms)
