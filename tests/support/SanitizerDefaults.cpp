// Linked into every test program and the fuzzer of a sanitizer build. The
// sanitizer run-times ask these hooks for their options and suppressions
// before they read ASAN_OPTIONS, LSAN_OPTIONS, UBSAN_OPTIONS or TSAN_OPTIONS,
// so a plain ctest, a test binary started by hand or a fuzzing run gets the
// project's settings without anything exported; whatever the environment
// gives is read afterwards and overrides them.
//
// The suppression lists stay in tests/sanitizers: the build embeds the text
// of lsan.supp and tsan.supp (their hooks take the list itself) and the path
// of ubsan.supp (UndefinedBehaviorSanitizer reads suppressions only from a
// file). Every report that is not suppressed ends the program with an error,
// so it fails the test that caused it.

#include "SanitizerSuppressionLists.h"

#define Q718_SANITIZER_HOOK extern "C" __attribute__ ((used, visibility ("default"))) const char*

#if Q718_SANITIZE_ADDRESS

Q718_SANITIZER_HOOK __asan_default_options()
{
    return "detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1";
}

Q718_SANITIZER_HOOK __lsan_default_options()
{
    return "print_suppressions=0";
}

Q718_SANITIZER_HOOK __lsan_default_suppressions()
{
    return q718LeakSuppressions;
}

// The address build carries UndefinedBehaviorSanitizer too; without
// halt_on_error its reports would only be printed.
Q718_SANITIZER_HOOK __ubsan_default_options()
{
    return "suppressions=" Q718_UBSAN_SUPPRESSIONS_FILE ":print_stacktrace=1:halt_on_error=1:print_suppressions=0";
}

#elif Q718_SANITIZE_THREAD

Q718_SANITIZER_HOOK __tsan_default_options()
{
    return "halt_on_error=1:second_deadlock_stack=1:print_suppressions=0";
}

Q718_SANITIZER_HOOK __tsan_default_suppressions()
{
    return q718ThreadSuppressions;
}

#endif
