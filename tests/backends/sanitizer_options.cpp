// Mesa's drivers keep allocations that LeakSanitizer reports once the driver is unloaded, with
// no frame of ours on the stack. Leak checks are off for this program only; address and
// undefined-behaviour errors are still caught.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0";
}
