// Points LeakSanitizer at the project's suppression file in every test program
// of a sanitizer build, so that a test run from ctest or by hand reads it
// without any environment set up.  Options the user gives in LSAN_OPTIONS
// still apply after these.
#ifndef ZOLMARK_LSAN_SUPPRESSIONS
#error "ZOLMARK_LSAN_SUPPRESSIONS must name the suppression file"
#endif

extern "C" const char* __lsan_default_options()
{
    return "suppressions=" ZOLMARK_LSAN_SUPPRESSIONS ":print_suppressions=0";
}
