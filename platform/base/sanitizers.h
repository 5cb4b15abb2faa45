// SCENE_ADDRESS_SANITIZER is defined in builds with the address sanitizer, under gcc and clang alike (gcc
// says so with __SANITIZE_ADDRESS__, clang only through __has_feature).
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define SCENE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SCENE_ADDRESS_SANITIZER 1
#endif
#endif
