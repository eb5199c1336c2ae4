// Defaults for sanitizer builds of the tests: stop at the first report, so
// that no report can scroll past in a passing run.
extern "C" {
__attribute__((visibility("default"), used)) const char*
__asan_default_options() {
  return "halt_on_error=1:abort_on_error=1:detect_leaks=1";
}
__attribute__((visibility("default"), used)) const char*
__ubsan_default_options() {
  return "halt_on_error=1:print_stacktrace=1";
}
__attribute__((visibility("default"), used)) const char*
__tsan_default_options() {
  return "halt_on_error=1:abort_on_error=1";
}
}
