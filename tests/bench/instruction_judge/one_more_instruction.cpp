// Linked into a copy of the plugin with -Wl,--wrap=rand: run()'s call of
// rand() lands here first, and the tail call on to the C library's rand()
// is one instruction more a sample in the plugin's own object. The
// instruction judge must fail that copy.

extern "C" int __real_rand();

extern "C" __attribute__((visibility("hidden"))) int __wrap_rand() {
  return __real_rand();
}
