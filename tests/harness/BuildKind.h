// What the build under test is made with, for tests whose checks depend on it.
#pragma once

namespace tevo::test {

// Whether a large buffer (platform/Memory.h) is mapped for itself: with the
// address sanitizer every one comes from the heap instead.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kLargeBuffersMapped = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kLargeBuffersMapped = false;
#else
inline constexpr bool kLargeBuffersMapped = true;
#endif
#else
inline constexpr bool kLargeBuffersMapped = true;
#endif

}  // namespace tevo::test
