// Linked into the test programs that open a GL context. Mesa's software driver keeps memory
// until the process ends and is unloaded before the leak check runs, so the reports name no
// module and cannot be suppressed one by one: leak checking stays on for the data tests and
// off here.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_options() { return "detect_leaks=0"; }
#endif
