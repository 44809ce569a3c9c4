// Which sanitizer a build runs under, as both GCC (__SANITIZE_*__) and clang
// (__has_feature) tell it. The address, thread and memory sanitizers map
// terabytes of shadow memory, so no address-space limit can be set under them.
#pragma once

#if defined(__has_feature)
#define TEVO_HAS_FEATURE(x) __has_feature(x)
#else
#define TEVO_HAS_FEATURE(x) 0
#endif

#if defined(__SANITIZE_ADDRESS__) || TEVO_HAS_FEATURE(address_sanitizer)
#define TEVO_ASAN 1
#endif

#if defined(TEVO_ASAN) || defined(__SANITIZE_THREAD__) || defined(__SANITIZE_HWADDRESS__) || \
    TEVO_HAS_FEATURE(thread_sanitizer) || TEVO_HAS_FEATURE(memory_sanitizer) ||              \
    TEVO_HAS_FEATURE(hwaddress_sanitizer)
#define TEVO_SANITIZER_RESERVES 1
#else
#define TEVO_SANITIZER_RESERVES 0
#endif
