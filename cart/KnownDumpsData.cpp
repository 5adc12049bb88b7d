// SPDX-License-Identifier: GPL-3.0-or-later
// Embeds cart/data/known_dumps.tsv (made by tools/gen/known_dumps.py) into the
// library: corvane_known_dumps_begin and corvane_known_dumps_size.
#include "cart/Embed.h"

#ifndef CORVANE_KNOWN_DUMPS_FILE
#error "CORVANE_KNOWN_DUMPS_FILE must name the list file"
#endif

CORVANE_EMBED_FILE(corvane_known_dumps, CORVANE_KNOWN_DUMPS_FILE);
