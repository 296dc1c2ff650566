// Linked into every program of a sanitizer build (SAMBRE_SANITIZE): the
// sanitizers read their default options from these, so a test, an e2e
// script or a person running a binary gets the suppressions of this folder
// without setting anything.
#ifndef SAMBRE_SANITIZER_DIR
#error "SAMBRE_SANITIZER_DIR names this folder"
#endif

extern "C" {
const char* __lsan_default_options() { return "suppressions=" SAMBRE_SANITIZER_DIR "/lsan.supp:print_suppressions=0"; }
const char* __tsan_default_options() {
  return "suppressions=" SAMBRE_SANITIZER_DIR "/tsan.supp:print_suppressions=0:halt_on_error=1";
}
const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
}
