// SPDX-License-Identifier: GPL-3.0-or-later
// Embeds cart/data/gba_games.bin (the GBA game table, made by
// tools/gen/gba_games.py) into the library: corvane_gba_games_begin and
// corvane_gba_games_size. CORVANE_GBA_GAMES_FILE is the file's absolute path.
#include "cart/Embed.h"

#ifndef CORVANE_GBA_GAMES_FILE
#error "CORVANE_GBA_GAMES_FILE must name the table file"
#endif

CORVANE_EMBED_FILE(corvane_gba_games, CORVANE_GBA_GAMES_FILE);
