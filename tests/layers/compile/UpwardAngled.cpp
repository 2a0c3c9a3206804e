// Built against the platform's floor only, the angled form: the compiler must
// not find the Program's header either.
#include <control/Program.h>
