// Basic types of the console stand-in.
#pragma once
#include <cstddef>
#include <cstdint>

// Gives the rest of the program its fixed-width number names, an int-based BOOL, and attribute
// macros that expand to nothing on compilers without GNU attributes.
typedef uint8_t u8;
typedef uint16_t u16;
typedef uint32_t u32;
typedef uint64_t u64;
typedef int8_t s8;
typedef int16_t s16;
typedef int32_t s32;
typedef int64_t s64;
typedef float f32;
typedef double f64;
typedef int BOOL;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#if defined(__GNUC__)
#define SDK_NORETURN __attribute__((noreturn))
// f and a are argument positions counted from 1: the format string and the first value it formats.
#define SDK_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define SDK_NORETURN
#define SDK_PRINTF(f, a)
#endif
