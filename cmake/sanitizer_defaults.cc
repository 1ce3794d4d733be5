// Linked into every executable of a QUIMBREL_SANITIZE build: the options
// that make any report of AddressSanitizer or UndefinedBehaviorSanitizer
// fail the run, with an exit code that no run of the program ends with
// otherwise. The environment's ASAN_OPTIONS and UBSAN_OPTIONS still win.

extern "C" {

// LD_PRELOAD shims in tests load before the runtime; that is fine here.
const char* __asan_default_options() {
  return "halt_on_error=1:abort_on_error=0:exitcode=86:detect_leaks=1:"
         "verify_asan_link_order=0:detect_stack_use_after_return=1";
}

const char* __ubsan_default_options() {
  return "halt_on_error=1:abort_on_error=0:exitcode=86:print_stacktrace=1";
}

}  // extern "C"
