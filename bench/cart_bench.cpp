// SPDX-License-Identifier: GPL-3.0-or-later
// Cartridge identification: one GBA game-table lookup, a linear scan of the
// table's codes fields. The worst case is a code in no row (every row read).
#include "cart/GbHeader.h"
#include "cart/GbaHeader.h"
#include "cart/Logos.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

std::vector<uint8_t> gbaBlock(const char* code) {
    std::vector<uint8_t> block(8192, 0);
    std::memcpy(&block[corvane::kGbaLogoOffset], corvane::kGbaLogo, corvane::kGbaLogoSize);
    std::memcpy(&block[0xAC], code, 4);
    return block;
}

void gbaLookup(benchmark::State& state, const char* code) {
    const auto block = gbaBlock(code);
    for (auto _ : state) {
        corvane::GbaCartInfo info;
        benchmark::DoNotOptimize(corvane::decodeGbaHeader(block.data(), info));
        benchmark::DoNotOptimize(info);
    }
    state.counters["rows"] = corvane::GbaGameTable::builtIn().rowCount();
}

void BM_GbaLookupUnknownCode(benchmark::State& state) {
    gbaLookup(state, "ZZZZ");
}
BENCHMARK(BM_GbaLookupUnknownCode)->Unit(benchmark::kMicrosecond);

void BM_GbaLookupFirstRow(benchmark::State& state) {
    gbaLookup(state, "BJBE");
}
BENCHMARK(BM_GbaLookupFirstRow)->Unit(benchmark::kMicrosecond);

void BM_GbHeader(benchmark::State& state) {
    std::vector<uint8_t> block(8192, 0);
    std::memcpy(&block[corvane::kGbLogoOffset], corvane::kGbLogo, corvane::kGbLogoSize);
    std::memcpy(&block[0x134], "POKEMON GOLD", 12);
    for (auto _ : state) {
        corvane::GbCartInfo info;
        benchmark::DoNotOptimize(corvane::decodeGbHeader(block.data(), info));
        benchmark::DoNotOptimize(info);
    }
}
BENCHMARK(BM_GbHeader)->Unit(benchmark::kMicrosecond);

} // namespace
