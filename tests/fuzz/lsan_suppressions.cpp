// fontconfig keeps its configuration for the life of the process (the page
// harnesses find installed faces through it); the leak checker is told so.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
