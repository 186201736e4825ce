// Fontconfig keeps what it parses from its configuration files for the life
// of the process and never hands it back; the sanitizer build would report
// that one-time cache as a leak of every test that sets text (a PDF, a window).
extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
