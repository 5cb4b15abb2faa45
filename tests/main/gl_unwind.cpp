// Test binaries that create GL contexts: system GL libraries carry no frame pointers, so leak
// reports need the slow unwinder for their suppressions to match the library names.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
