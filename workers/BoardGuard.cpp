// SPDX-License-Identifier: GPL-3.0-or-later
#include "workers/BoardGuard.h"

#include <atomic>

namespace corvane {

namespace {

std::atomic<int>& owner() {
    static std::atomic<int> value{static_cast<int>(BoardUser::None)};
    return value;
}

} // namespace

bool BoardGuard::tryAcquire(BoardUser user) {
    if (user == BoardUser::None) {
        return false;
    }
    int expected = static_cast<int>(BoardUser::None);
    if (owner().compare_exchange_strong(expected, static_cast<int>(user))) {
        return true;
    }
    return expected == static_cast<int>(user);
}

void BoardGuard::release(BoardUser user) {
    int expected = static_cast<int>(user);
    owner().compare_exchange_strong(expected, static_cast<int>(BoardUser::None));
}

BoardUser BoardGuard::holder() {
    return static_cast<BoardUser>(owner().load());
}

bool BoardGuard::heldByOther(BoardUser self) {
    const BoardUser h = holder();
    return h != BoardUser::None && h != self;
}

} // namespace corvane
