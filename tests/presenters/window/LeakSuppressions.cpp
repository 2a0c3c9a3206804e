// The leak checker of sanitizer builds: SDL starts the D-Bus library (for the
// screen saver and input methods) and D-Bus keeps that memory until the
// process ends. The leak is the library's, not the program's.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
