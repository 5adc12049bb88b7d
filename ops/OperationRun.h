// One cartridge operation from request to verdict, without any toolkit.
//
// The caller fills the request (the fields inherited from ScriptWorker plus
// the user's file and the script), then calls execute() on the thread that
// should do the work. The run finds the board, selects the mode, reads the
// input file of a write, runs the cartridge script and writes the output
// file of a read. It reports every step through logText(), progress through
// progress(), and ends with exactly one verdict(0 or 1), always right after
// progress(1, 1).
//
// The window's worker thread and the command-line tool are thin front ends
// over this class: they supply the log, progress and verdict channels and the
// translation of the fixed messages.
#pragma once

#include "cart/GbaSaveId.h"
#include "cart/Identify.h"
#include "script/ScriptWorker.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

namespace corvane {

class OperationRun : public ScriptWorker {
public:
    OperationRun();
    ~OperationRun() override;

    // The largest ROM file a write accepts: no GB/GBC cartridge holds more
    // than 8 MiB and no GBA cartridge more than 32 MiB.
    static constexpr int32_t kMaxGbRomFile = 8 * 1024 * 1024;
    static constexpr int32_t kMaxGbaRomFile = 32 * 1024 * 1024;

    // The user's file, UTF-8: read for the odd (write) codes, written for
    // the even (read) codes.
    std::string userFile;
    // Path of the cartridge script, UTF-8.
    std::string scriptFilePath;
    // The cartridge that Info found. When set, the run reads the header
    // again before the transfer and stops, touching nothing, when the
    // cartridge in the slot is another one.
    std::optional<CartridgeIdentity> expectedCartridge;

    // Carries out the operation; returns the verdict it reported.
    int execute();

    // What a successful read wrote: its size and the checksums dump lists
    // identify dumps by, taken from the bytes themselves (the file may be a
    // device or a pipe that cannot be read back). Zero size otherwise.
    struct Written {
        int64_t size = 0;
        uint32_t crc32 = 0;
        std::string sha1;
    };
    const Written& written() const { return written_; }

    // After a GBA ROM read that succeeded: the save library's ID in the ROM
    // read, for a front end to report (the save memory of a game the table
    // does not know). Cleared at the start of every run.
    GbaSaveScan saveScan;

    // ScriptWorker
    std::string scriptFile() const override { return scriptFilePath; }
    bool defersFinishMessage() const override { return true; }

protected:
    // One of the run's fixed messages in the user's language. The source text
    // is English; the window translates it in the context "FamicomThread".
    virtual std::string text(const char* sourceText) const { return sourceText; }
    // The end of the run: 0 failure, 1 success. Called exactly once per run,
    // right after progress(1, 1).
    virtual void verdict(int err) = 0;

private:
    struct AlignedFree {
        void operator()(uint8_t* p) const;
    };

    bool allocateTransfer(int32_t size);
    void releaseTransfer();
    int finish(int err);
    // Before a GB flash erases anything: a ROM file of `size` bytes that is
    // not empty, a flash chip that answers, and room for the file in it.
    bool flashFits(int32_t size);
    // The input file of a write: its first n bytes into the transfer buffer.
    bool readInput(int32_t n);
    void say(const char* sourceText) { logText(text(sourceText)); }

    std::unique_ptr<uint8_t, AlignedFree> buffer_;
    Written written_;
};

// A translated message with "%1", "%2", ... replaced by the values in order.
std::string fillIn(std::string message, std::initializer_list<std::string> values);

} // namespace corvane
