// Three natives beyond the standard set, bound only for the GB/GBC save
// operations, for controllers whose save memory is not a plain block on the
// bus: MBC7's serial EEPROM is bit-banged through one bus address, TAMA5's
// memory is reached a nibble at a time through its registers. Such a script
// has to see bus bytes and assemble the save itself, which the standard
// natives (they move bytes straight into the transfer buffer) cannot do.
//
//   cpu_peek(d, address)  -> the bus byte at address (low 16 bits), 0..255.
//                            Operations 2 and 3.
//   buf_put(d, value)     puts the low 8 bits of value at transferPos and
//                            moves it on by one. Operation 2.
//   buf_get(d)            -> the byte at transferPos (0..255), moving it on by
//                            one. Operation 3.
//
// buf_put and buf_get report progress against ramSize; none of them goes past
// the transfer buffer. The argument checks follow the standard natives.
#pragma once

#include "script/Natives.h"

namespace corvane {

// The extra natives of an operation in binding order (after the standard
// ones); empty for every operation but 2 and 3.
std::vector<NativeBinding> gbSaveNatives(int32_t operation);

} // namespace corvane
