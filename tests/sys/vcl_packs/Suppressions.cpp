// The sanitizers' suppressions for the whole program (one definition each per program).

// fontconfig keeps its font patterns behind offset-encoded pointers, which the leak checker
// cannot follow while they are still in use (once a text was measured with pango).
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
