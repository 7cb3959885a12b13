/*
 * Reads the command's arguments as pairs of option and value on top of the defaults, and stops at
 * the first one that is wrong. A repeated option replaces the earlier value, except for the bot
 * list, which grows. Numbers and bot names are checked here, so the simulator can rely on them,
 * while the two folder paths are taken as given. Threads later turns the job count into a real
 * number of threads.
 */
#include "app/sim/SimOptions.h"

#include <charconv>
#include <thread>

#include "app/sim/BotCatalogue.h"
#include "engine/Printable.h"

namespace sim {

namespace {
engine::Error Fail(std::string message) {
    return engine::Error{"sim: " + std::move(message)};
}

// The whole text must be the number: "12x" stops before the end and is refused, as are a leading
// space or plus sign and a value too large for T. `out` may already have been changed when the
// result is false, so callers must give up on it.
template <class T>
bool ParseNumber(const std::string& text, T& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && !text.empty();
}

// A level bound beyond any list a designer would write, so that a typo cannot run for days.
constexpr int MaxLevel = 1000;
// Also keeps the simulator's int product of bots and runs in range: at 100000 runs it would take
// more than 21474 bots to overflow.
constexpr int MaxRuns = 100000;
constexpr int MaxJobs = 256;
}  // namespace

engine::Result<SimOptions> SimOptions::Parse(const std::vector<std::string>& args) {
    SimOptions o;
    bool botsGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Each option takes a value, so this test comes before the name is looked at: an unknown
        // option at the very end is reported as lacking a value. Empty values are refused too,
        // which leaves an empty dataDir to mean only that none was given.
        if (i + 1 >= args.size() || args[i + 1].empty()) {
            return Fail(a.rfind("--", 0) == 0
                            ? "option " + engine::Printable(a) + " needs a value"
                            : "unexpected argument '" + engine::Printable(a) + "'");
        }
        // Steps over the value, so the loop moves two arguments at a time.
        const std::string& v = args[++i];
        if (a == "--levels") {
            const size_t dash = v.find('-');
            int first = 0;
            int last = 0;
            // A single number is a range of one level: "7" gives 7 to 7, "3-12" gives 3 to 12. In
            // "-5" the dash comes first, so the part before it is empty and fails to parse.
            const bool ok = dash == std::string::npos
                                ? ParseNumber(v, first) && (last = first, true)
                                : ParseNumber(v.substr(0, dash), first) &&
                                      ParseNumber(v.substr(dash + 1), last);
            if (!ok || first < 1 || last < first || last > MaxLevel) {
                return Fail("option --levels needs A-B with 1 <= A <= B <= " +
                            std::to_string(MaxLevel));
            }
            o.firstLevel = first;
            o.lastLevel = last;
        } else if (a == "--runs") {
            if (!ParseNumber(v, o.runs) || o.runs < 1 || o.runs > MaxRuns) {
                return Fail("option --runs needs a number from 1 to " + std::to_string(MaxRuns));
            }
        } else if (a == "--seed") {
            // The seed is unsigned, so from_chars refuses a minus sign instead of wrapping the
            // value round.
            if (!ParseNumber(v, o.seed)) {
                return Fail("option --seed needs a non-negative integer");
            }
        } else if (a == "--jobs") {
            if (!ParseNumber(v, o.jobs) || o.jobs < 1 || o.jobs > MaxJobs) {
                return Fail("option --jobs needs a number from 1 to " + std::to_string(MaxJobs));
            }
        } else if (a == "--bot") {
            // The first --bot throws out the default list; later ones add to what was named
            // before.
            if (!botsGiven) {
                o.bots.clear();
                botsGiven = true;
            }
            size_t from = 0;
            // The bound includes the end of the text, so "greedy," yields a last, empty name that
            // is looked up like the others instead of being ignored.
            while (from <= v.size()) {
                size_t comma = v.find(',', from);
                std::string name =
                    v.substr(from, comma == std::string::npos ? comma : comma - from);
                // The bot is made only to prove that the name is known. The simulator's workers
                // later use what Make returns without a test of their own.
                if (!BotCatalogue::Make(name)) {
                    std::string known;
                    for (const std::string& n : BotCatalogue::Names()) {
                        known += (known.empty() ? "" : ", ") + n;
                    }
                    return Fail("no bot named '" + engine::Printable(name) + "' (bots: " + known +
                                ")");
                }
                // A name given twice is kept once, in its first place, because the report finds
                // its rows by bot name.
                bool seen = false;
                for (const std::string& b : o.bots) {
                    seen = seen || b == name;
                }
                if (!seen) {
                    o.bots.push_back(name);
                }
                if (comma == std::string::npos) {
                    break;
                }
                from = comma + 1;
            }
        } else if (a == "--out") {
            o.outDir = v;
        } else if (a == "--data") {
            o.dataDir = v;
        } else {
            return Fail("unknown option '" + engine::Printable(a) + "'");
        }
    }
    return o;
}

int SimOptions::Threads() const {
    if (jobs > 0) {
        return jobs;
    }
    // The standard library may answer 0 when it cannot tell the number of cores.
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? static_cast<int>(cores) : 1;
}

}  // namespace sim
