// SPDX-License-Identifier: GPL-3.0-or-later
// The checks of the operation run that go beyond the transfer: the save kept
// in the vault before a write, the read-back of a verified write, the second
// read of a dump, and what a ROM dump is reported with.
#include "device/Checksums.h"
#include "device/Commands.h"
#include "device/Platform.h"
#include "ops/OperationRun.h"
#include "ops/UserData.h"
#include "tests/support/FakePlatform.h"
#include "tools/mkcart/MkCart.h"
#include "tools/vboard/BoardModel.h"
#include "tools/vboard/InProcBoard.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace corvane {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

class TestRun final : public OperationRun {
public:
    std::vector<std::string> lines;
    int result = -1;
    void logText(const std::string& line) override { lines.push_back(line); }
    void progress(int32_t, int32_t) override {}
    bool logged(const std::string& part) const {
        for (const std::string& l : lines) {
            if (l.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

protected:
    void verdict(int err) override { result = err; }
};

class OperationRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("corvane-run-test-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        run.vaultRoot = (dir / "vault").string();
    }
    void TearDown() override {
        vboard::detachBoard(fake, 'F');
        fs::remove_all(dir);
    }

    void insert(Bytes image, vboard::CartConfig config = {}, vboard::FaultConfig faults = {}) {
        std::string error;
        auto cart = vboard::makeCartridge(std::move(image), config, &error);
        ASSERT_TRUE(cart) << error;
        vboard::BoardConfig board;
        board.faults = faults;
        vboard::detachBoard(fake, 'F');
        model = std::make_unique<vboard::BoardModel>(std::move(cart), board);
        vboard::attachBoard(fake, 'F', *model);
    }
    // Every command write of the board's that `drop` picks is taken by the
    // system but never reaches the board: what a command lost on the bus is.
    void dropCommands(std::function<bool(const uint8_t* sectors, uint32_t length)> drop) {
        auto& file = fake.drive('F')->files[kCommandFile];
        auto inner = file.onWrite;
        file.onWrite = [inner, drop](const uint8_t* src, uint32_t n) -> int64_t {
            return drop(src, n) ? int64_t{n} : inner(src, n);
        };
    }
    std::string script(const char* name) const { return executableDirectory() + "/mapper/" + name; }
    std::string file(const std::string& name, const Bytes& bytes) const {
        const std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    static Bytes read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    int execute(int32_t operation, const std::string& path, int32_t romSize, int32_t ramSize,
                const char* scriptName = "gb_mbc5.nut") {
        run.lines.clear();
        run.operation = operation;
        run.userFile = path;
        run.scriptFilePath = script(scriptName);
        run.romSize = romSize;
        run.ramSize = ramSize;
        return run.execute();
    }

    test::FakePlatform fake;
    test::ScopedPlatform scoped{fake};
    std::unique_ptr<vboard::BoardModel> model;
    TestRun run;
    fs::path dir;
};

mkcart::GbSpec mbc5(uint32_t rom, uint32_t ram) {
    mkcart::GbSpec spec;
    spec.romSize = rom;
    spec.ramSize = ram;
    return spec;
}

// A command lost on the way: nothing but a read-back can tell. With verify
// the save write and the flash fail at the first differing address; without
// it they would pass.
TEST_F(OperationRunTest, AVerifiedWriteFindsALostCommand) {
    insert(mkcart::makeGbImage(mbc5(0x20000, 0x8000)));
    const Bytes fresh = mkcart::randomBytes(0x8000, 7);
    const std::string input = file("new.sav", fresh);
    int ramWrites = 0;
    dropCommands([&](const uint8_t* s, uint32_t) {
        return s[1] == 0x02 && s[2] == 0x0C && ++ramWrites == 2; // the second bank's write
    });
    run.verifyAfterWrite = true;
    EXPECT_EQ(execute(kGbWriteSave, input, 0x20000, 0x8000), 0);
    EXPECT_TRUE(run.logged("Verify failed: ")) << run.lines.back();
    EXPECT_TRUE(run.logged("the first at 0x2000.")) << run.lines.back();
    EXPECT_EQ(run.outcome().verified, std::optional<bool>(false));

    // The same write without the lost command verifies.
    dropCommands([](const uint8_t*, uint32_t) { return false; });
    EXPECT_EQ(execute(kGbWriteSave, input, 0x20000, 0x8000), 1) << run.lines.back();
    EXPECT_TRUE(run.logged("Verified: the cartridge holds the file's data."));
    EXPECT_EQ(run.outcome().verified, std::optional<bool>(true));

    // A flash whose fourth bank never arrived.
    vboard::CartConfig flash;
    flash.flashWidth = 16;
    flash.flashSize = 0x100000;
    flash.eraseMs = 0;
    insert(mkcart::makeGbImage(mbc5(0x100000, 0)), flash);
    const Bytes rom = mkcart::makeGbImage(mbc5(0x20000, 0));
    int romWrites = 0;
    dropCommands([&](const uint8_t* s, uint32_t) {
        return s[1] == 0x02 && s[2] == 0x0F && ++romWrites == 4;
    });
    run.flash16Bit = 1;
    run.pollDelayHook = [](int) {};
    EXPECT_EQ(execute(kGbWriteRom, file("game.gb", rom), 0, 0), 0);
    EXPECT_TRUE(run.logged("the first at 0xC000.")) << run.lines.back();
}

// Before a save is written, the save in the cartridge is read twice; when
// the reads differ (a dirty contact) nothing is written at all.
TEST_F(OperationRunTest, AVaultWhoseReadsDifferStopsTheWrite) {
    vboard::FaultConfig dirty;
    dirty.bitErrorRate = 0.001;
    insert(mkcart::makeGbImage(mbc5(0x20000, 0x8000)), {}, dirty);
    const Bytes before = model->cartridge().saveImage();
    EXPECT_EQ(execute(kGbWriteSave, file("new.sav", Bytes(0x8000, 0x42)), 0x20000, 0x8000), 0);
    EXPECT_TRUE(run.logged("The save read differently twice (")) << run.lines.back();
    EXPECT_FALSE(run.logged("Start write save..."));
    EXPECT_TRUE(model->cartridge().saveImage() == before);
    EXPECT_FALSE(fs::exists(run.vaultRoot));
}

// A ROM read twice: reads that differ fail the dump and write no file.
TEST_F(OperationRunTest, ADumpReadTwiceFailsWhenTheReadsDiffer) {
    vboard::FaultConfig dirty;
    dirty.bitErrorRate = 0.00005;
    insert(mkcart::makeGbImage(mbc5(0x80000, 0)), {}, dirty);
    run.readTwice = true;
    const std::string out = (dir / "twice.gb").string();
    EXPECT_EQ(execute(kGbReadRom, out, 0x80000, 0), 0);
    EXPECT_TRUE(run.logged("The two reads differ in ")) << run.lines.back();
    EXPECT_FALSE(fs::exists(out));

    insert(mkcart::makeGbImage(mbc5(0x80000, 0)));
    EXPECT_EQ(execute(kGbReadRom, out, 0x80000, 0), 1);
    EXPECT_TRUE(run.logged("The two reads are the same."));
}

// A ROM dump is reported with its header checks and the dump lists: a
// header checksum that does not hold is a warning that names the likely
// causes, and a dump the user's own list knows is named.
TEST_F(OperationRunTest, DumpsAreReportedWithTheirChecks) {
    Bytes image = mkcart::makeGbImage(mbc5(0x8000, 0));
    image[0x14D] ^= 0xFF;
    insert(image);
    const std::string out = (dir / "bad.gb").string();
    EXPECT_EQ(execute(kGbReadRom, out, 0x8000, 0), 1);
    EXPECT_TRUE(run.logged("Warning: the header checksum does not hold (stored 0x"));
    ASSERT_EQ(run.outcome().headerChecks.size(), 2u);
    EXPECT_FALSE(run.outcome().headerChecks[0].holds());

    const std::string sha1 = sha1Hex(image.data(), image.size());
    fs::create_directories(userDataFolder());
    std::ofstream(userKnownDumpsFile()) << "# my own\n"
                                        << sha1 << "\t00000000\t32768\tGB\tFixture Game\n";
    EXPECT_EQ(execute(kGbReadRom, out, 0x8000, 0), 1);
    EXPECT_TRUE(run.logged("A known good dump: Fixture Game [GB]"));
    EXPECT_EQ(run.outcome().knownDump, std::optional<std::string>("Fixture Game [GB]"));
    fs::remove(userKnownDumpsFile());
}

} // namespace
} // namespace corvane
