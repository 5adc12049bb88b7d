#include "app/cli/BoardCommands.h"

#include "app/cli/Output.h"
#include "device/Link.h"
#include "ops/FirmwareUpdateRun.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace corvane::cli {

namespace {

// The firmware update with its lines and progress on the terminal.
class CliUpdate final : public FirmwareUpdateRun {
public:
    CliUpdate(RunLog& log, Progress& progress) : log_(log), progress_(progress) {}
    int result = -1;
    int32_t sent = 0; // image bytes the board took

protected:
    void logText(const std::string& line) override { log_.line(line); }
    void progress(int32_t ile, int32_t max) override {
        if (max > 1) {
            sent = std::max(sent, ile);
        }
        progress_.update(ile, max);
    }
    void verdict(int err) override { result = err; }

private:
    RunLog& log_;
    Progress& progress_;
};

} // namespace

int listBoards(const Options&) {
    const std::vector<BoardEntry> boards = findBoards();
    if (boards.empty()) {
        fail("no dump board found (is it plugged in and mounted?)");
        return 1;
    }
    for (const BoardEntry& b : boards) {
        std::printf("%s\t%s\t%s\n", driveName(b.drive).c_str(), b.label.c_str(),
                    b.firmware.c_str());
    }
    return 0;
}

int updateFirmware(const Options& o) {
    Progress progress(o.quiet);
    RunLog log(o.quiet, progress);
    CliUpdate run(log, progress);
    const auto started = std::chrono::steady_clock::now();
    run.execute();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    progress.clear();
    if (run.result != 1) {
        const std::string reason = log.reason();
        fail(reason.empty() ? "the firmware update failed"
                            : "the firmware update failed: " + reason);
        return 1;
    }
    if (run.sent > 0) {
        std::printf("Success: %s\n", summary(run.sent, seconds).c_str());
    } else {
        std::printf("Success: the board runs this firmware already\n");
    }
    return 0;
}

} // namespace corvane::cli
