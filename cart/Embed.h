// SPDX-License-Identifier: GPL-3.0-or-later
// Puts a file's bytes into the program as read-only data, straight from the
// file at build time (the assembler's .incbin): no conversion step and no
// large source file. CORVANE_EMBED_FILE(name, path) defines the labels
// name_begin (the bytes) and name_size (their count, a 32-bit word), reached
// from C++ as
//     extern "C" const unsigned char name_begin[];
//     extern "C" const uint32_t name_size;
// The labels are asm names, the same on every target (no leading underscore
// is added), so declare them with asm("name_begin") where that matters.
#pragma once

#if defined(_WIN32)
#define CORVANE_RODATA_SECTION ".section .rdata,\"dr\"\n"
#else
#define CORVANE_RODATA_SECTION ".section .rodata\n"
#endif

// clang-format off
#define CORVANE_EMBED_FILE(name, path)                                                      \
    __asm__(CORVANE_RODATA_SECTION                                                         \
            ".balign 16\n"                                                                 \
            ".globl " #name "_begin\n"                                                     \
            ".globl " #name "_size\n"                                                      \
            #name "_begin:\n"                                                              \
            ".incbin \"" path "\"\n"                                                       \
            #name "_end:\n"                                                                \
            ".balign 4\n"                                                                  \
            #name "_size:\n"                                                               \
            ".long " #name "_end - " #name "_begin\n"                                      \
            ".text\n")
// clang-format on
