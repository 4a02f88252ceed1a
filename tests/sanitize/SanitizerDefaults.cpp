// Linked into every test program of the sanitizer build, so that a test started by hand stops at
// the first report just as it does under CTest. ASAN_OPTIONS and UBSAN_OPTIONS still override.

extern "C" {

const char* __asan_default_options() {
    return "halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:"
           "check_initialization_order=1:strict_init_order=1:strict_string_checks=1";
}

const char* __ubsan_default_options() {
    return "halt_on_error=1:print_stacktrace=1";
}
}
