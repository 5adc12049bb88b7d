// SPDX-License-Identifier: GPL-3.0-or-later
// corvane-cli backup and catalogue: a cartridge preserved in one step (see
// ops/Backup.h), one after another with --each, and the collection the
// catalogue records (ops/Catalogue.h).
#pragma once

#include "app/cli/Options.h"

namespace corvane::cli {

// backup [DIR] [--each] [--once]
int runBackup(const Options& o);

// catalogue, catalogue export --csv FILE, catalogue verify
int runCatalogue(const Options& o);

} // namespace corvane::cli
