# Read by ctest once the proof tests are discovered: the kill, system-call fault and valgrind
# tests take seconds each, so they carry the label slow, which a packager's
# `ctest -LE slow` leaves out.
foreach(test IN LISTS proof_tests_TESTS)
  if(test MATCHES "^proof\\.[^.]*(Kill|Valgrind|SyscallFault|ConcurrentRuns|HeldUpRun)[A-Za-z]*Test\\.")
    set_tests_properties("${test}" PROPERTIES LABELS slow)
  endif()
endforeach()
