/*
 * Carries out the simulation command from arguments to exit code: parse the options, find and
 * test-load the data, play the campaigns, write the report, print the table. Each stage that fails
 * puts one message on standard error and returns at once, so standard output stays empty unless
 * every file was written. While the campaigns run, a small progress printer is fed by the
 * simulator's callback.
 */
#include "app/sim/SimCommand.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "app/DataLocator.h"
#include "app/sim/Report.h"
#include "app/sim/SimOptions.h"
#include "app/sim/Simulator.h"
#include "content/GameContent.h"

namespace sim {

namespace {
using Clock = std::chrono::steady_clock;

// A progress line on standard error while the run is long: campaigns done, the rate, and
// the time left at that rate. Rewritten in place on a terminal, one line every few seconds
// otherwise.
class ProgressLine {
public:
    // The simulator calls this on the thread that started the run, so the fields need no lock.
    void Show(int done, int total) {
        const double elapsed = std::chrono::duration<double>(Clock::now() - m_start).count();
        const double sinceShown = elapsed - m_shownAt;
        // Nothing is shown in the first second, which also keeps the division below away from a
        // zero time. The last count skips the waiting interval but is printed only once, however
        // often it is reported. With output to a file and a line shown at 12 s, a call at 15 s is
        // dropped (3 < 5) and one at 17 s prints.
        if (elapsed < 1 || m_finalShown || (done < total && sinceShown < (m_tty ? 0.5 : 5))) {
            return;
        }
        m_finalShown = done == total;
        m_shownAt = elapsed;
        const double rate = done / elapsed;
        // 40 of 100 campaigns after 20 s is 2 per second, so 60 / 2 = 30 s left. Before the first
        // campaign is done the rate is 0 and no estimate can be made.
        const double left = rate > 0 ? (total - done) / rate : 0;
        // A carriage return moves the cursor but erases nothing; the trailing spaces cover the
        // tail of a slightly longer earlier line.
        std::fprintf(stderr, "%ssim: %d/%d campaigns, %.1f/s, %.0f s left%s", m_tty ? "\r" : "",
                     done, total, rate, left, m_tty ? "   " : "\n");
        m_open = m_tty;
        std::fflush(stderr);
    }
    // Ends a line that was being rewritten in place, so that the next message starts on a line of
    // its own.
    ~ProgressLine() {
        if (m_open) {
            std::fputc('\n', stderr);
        }
    }

private:
    Clock::time_point m_start = Clock::now();
    double m_shownAt = 0;
    // Descriptor 2 is standard error, where the line goes, so redirecting standard output does not
    // change the style.
    bool m_tty = ::isatty(2) != 0;
    bool m_open = false;
    bool m_finalShown = false;
};
}  // namespace

int RunSim(const std::vector<std::string>& args) {
    engine::Result<SimOptions> parsed = SimOptions::Parse(args);
    if (!parsed) {
        std::fprintf(stderr, "toyfront: %s (see toyfront --help)\n", parsed.ErrorMessage().c_str());
        return 2;
    }
    // Refers into `parsed`, which therefore has to live as long as the report does.
    const SimOptions& options = *parsed;
    std::string dataDir = options.dataDir;
    if (dataDir.empty()) {
        engine::Result<std::string> found = app::DataLocator::Find();
        if (!found) {
            std::fprintf(stderr, "toyfront: %s\n", found.ErrorMessage().c_str());
            return 1;
        }
        dataDir = *found;
    }
    // Checked once here, so that broken data is one message, not one per thread.
    if (auto content = content::GameContent::Load(dataDir); !content) {
        std::fprintf(stderr, "toyfront: broken data: %s\n", content.ErrorMessage().c_str());
        return 1;
    }
    // The plan has no first level: options.firstLevel only chooses which rows the report shows.
    Simulator::Plan plan;
    plan.bots = options.bots;
    plan.runs = options.runs;
    plan.seed = options.seed;
    plan.lastLevel = options.lastLevel;
    plan.threads = options.Threads();
    // The lambda limits the life of the progress line: its destructor runs before any message
    // below is printed. The loader passed here is called once by each worker, so each has content
    // of its own.
    engine::Result<Simulator::Results> results = [&] {
        ProgressLine progress;
        return Simulator::Run(
            plan, [&] { return content::GameContent::Load(dataDir); },
            [&](int done, int total) { progress.Show(done, total); });
    }();
    if (!results) {
        std::fprintf(stderr, "toyfront: broken data: %s\n", results.ErrorMessage().c_str());
        return 1;
    }
    // Keeps references to the options and the results, both of which live until this function
    // returns.
    const Report report(options, *results);
    if (engine::Status s = report.Write(); !s) {
        std::fprintf(stderr, "toyfront: %s\n", s.ErrorMessage().c_str());
        return 1;
    }
    std::fputs(report.Table().c_str(), stdout);
    std::printf(
        "wrote %s/: levels.csv, runs.csv, summary.json, win_rate.svg, coins.svg, "
        "earnings.svg, attempts.svg\n",
        options.outDir.c_str());
    return 0;
}

}  // namespace sim
