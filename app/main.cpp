// The executable: the program folder comes from the first argument, else the executable's own.
#include "app/app_main.h"

#if defined(__SANITIZE_ADDRESS__)
#define KARVO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KARVO_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef KARVO_ADDRESS_SANITIZER
// Sanitized builds: the runtime's dynamic-TLS interceptor can mistake a TLS block of a library
// loaded at run time (the GL driver) for an old glibc header, and the leak check at exit then
// crashes. ASAN_OPTIONS and LSAN_OPTIONS still override this default.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif

int main(int argc, char** argv) { return ProgramMain(argc, argv); }
