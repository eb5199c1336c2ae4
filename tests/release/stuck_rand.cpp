// Linked into the broken package of check_autopkgtest.sh with
// -Wl,--wrap=rand: every call of rand() in the plugin lands here, so every
// draw is 0 and the plugin takes Input 1 wherever the probability is 0 or
// more. The package's source is left as it is, whatever its text.

extern "C" __attribute__((visibility("hidden"))) int __wrap_rand() {
  return 0;
}
