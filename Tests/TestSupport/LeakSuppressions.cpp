// Fontconfig keeps what it parses from its configuration files for the life
// of the process and never hands it back; the sanitizer build would report
// that one-time cache as a leak of every test that sets text (a PDF, a window).
// p11-kit, loaded with GnuTLS under ffmpeg's libraries (the picture analysis
// reads frames through OpenCV), makes a locale when it is loaded and never
// frees it: under a user's locale, a leak of every program that links the
// transcription pipeline. The fast unwinder stops inside glibc there, so the
// rule names glibc's locale-name allocation rather than p11-kit.
extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:__argz_add_sep\n";
}
