// Embeds cart/data/gba_games.bin (the GBA game table, made by
// tools/gen/gba_games.py) into the library as read-only data: its bytes at
// corvane_gba_games_begin and their count, a 32-bit word, at
// corvane_gba_games_size. CORVANE_GBA_GAMES_FILE is the file's absolute path
// as a string.
#ifndef CORVANE_GBA_GAMES_FILE
#error "CORVANE_GBA_GAMES_FILE must name the table file"
#endif

#if defined(_WIN32)
#define CORVANE_RODATA_SECTION ".section .rdata,\"dr\"\n"
#else
#define CORVANE_RODATA_SECTION ".section .rodata\n"
#endif

// The labels are reached from GbaGameTable.cpp through asm names, which are
// the same on every target (no leading underscore is added).
// clang-format off
__asm__(CORVANE_RODATA_SECTION
        ".balign 16\n"
        ".globl corvane_gba_games_begin\n"
        ".globl corvane_gba_games_size\n"
        "corvane_gba_games_begin:\n"
        ".incbin \"" CORVANE_GBA_GAMES_FILE "\"\n"
        "corvane_gba_games_end:\n"
        ".balign 4\n"
        "corvane_gba_games_size:\n"
        ".long corvane_gba_games_end - corvane_gba_games_begin\n"
        ".text\n");
// clang-format on
