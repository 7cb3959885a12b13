/*
 * Turns finished campaigns into per-level rows, and those rows into a JSON summary, a terminal
 * table, CSV files and SVG plots. The constructor computes the rows once; the other methods read
 * them from m_levels, directly or through RowsOf, and go back to the raw results for campaign
 * totals and battle records. Options and results are held by reference, so both must outlive the
 * report. Write builds every text in memory first, then writes the files one after another and
 * stops at the first failure.
 */
#include "app/sim/Report.h"

#include <filesystem>
#include <fstream>

#include "app/sim/CsvWriter.h"
#include "app/sim/SvgPlot.h"

namespace sim {

namespace {
namespace fs = std::filesystem;
using nlohmann::json;

// Closing before the test flushes the buffered text, so a disk that fills up at the last moment
// still counts as a failure. A failed open also leaves the stream in a failed state, so the one
// check covers opening, writing and closing.
engine::Status WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        return engine::Error{path.string() + ": cannot write"};
    }
    return {};
}

// Goes through the text of CsvWriter::Number and back, so the JSON holds a shortened number
// instead of a long binary fraction.
double Rounded(double v, int decimals) {
    return std::stod(CsvWriter::Number(v, decimals));
}
}  // namespace

// Bots and results are paired by position: byBot needs an entry for each name in options.bots, in
// the same order.
Report::Report(const SimOptions& options, const Simulator::Results& results)
    : m_options(options), m_results(results) {
    for (size_t b = 0; b < m_options.bots.size(); ++b) {
        auto rows = LevelStats::Of(m_options.bots[b], m_results.byBot[b], m_options.firstLevel,
                                   m_options.lastLevel);
        m_levels.insert(m_levels.end(), rows.begin(), rows.end());
    }
}

// Selects by name, not by position, so bot names must be unique: with a name listed twice, each
// lookup would return both sets of rows. SimOptions::Parse keeps that rule by dropping repeated
// names.
std::vector<LevelStats> Report::RowsOf(const std::string& bot) const {
    std::vector<LevelStats> rows;
    for (const LevelStats& r : m_levels) {
        if (r.bot == bot) {
            rows.push_back(r);
        }
    }
    return rows;
}

json Report::Summary() const {
    json bots = json::object();
    for (size_t b = 0; b < m_options.bots.size(); ++b) {
        const auto& campaigns = m_results.byBot[b];
        // The counters start at zero so that an end no campaign had still appears in the summary.
        json ends = {{"finished", 0}, {"stuck", 0}, {"stalled", 0}};
        double seconds = 0;
        double frames = 0;
        for (const CampaignResult& c : campaigns) {
            // EndName has to give one of the keys set above: a new key would start as null, and
            // get<int> throws on null.
            ends[CampaignResult::EndName(c.end)] =
                ends[CampaignResult::EndName(c.end)].get<int>() + 1;
            seconds += c.gameSeconds;
            frames += static_cast<double>(c.frames);
        }
        const auto rows = RowsOf(m_options.bots[b]);
        // The level where the fewest campaigns won within five attempts.
        const LevelStats* worst = nullptr;
        int earningsFalls = 0;
        for (size_t i = 0; i < rows.size(); ++i) {
            // Levels nobody reached are left out, because their rate of 0 would win every time.
            // The strict comparison keeps the earliest level on a tie: rates 0.9, 0.4, 0.4 pick
            // the second.
            if (rows[i].reached > 0 && (!worst || rows[i].Within5Rate() < worst->Within5Rate())) {
                worst = &rows[i];
            }
            // Counts the steps down between neighbouring levels: means of 100, 120, 90, 95 give 1.
            // A level nobody reached has earnings 0, so it counts as a fall after a level that
            // paid.
            if (i > 0 && rows[i].earnings < rows[i - 1].earnings) {
                ++earningsFalls;
            }
        }
        // With no campaigns the sums are 0, and dividing by 1 gives means of 0 instead of 0/0.
        const double n = campaigns.empty() ? 1 : static_cast<double>(campaigns.size());
        // The worst level is null when no row was reached, so readers of the summary must allow
        // for that.
        bots[m_options.bots[b]] = {
            {"campaigns", campaigns.size()},
            {"ends", ends},
            {"game_seconds_mean", Rounded(seconds / n, 1)},
            {"frames_mean", Rounded(frames / n, 0)},
            {"worst_level_within_5",
             worst ? json{{"level", worst->level}, {"rate", Rounded(worst->Within5Rate(), 3)}}
                   : json(nullptr)},
            {"earnings_falls", earningsFalls}};
    }
    return {{"levels", {m_options.firstLevel, m_options.lastLevel}},
            {"runs", m_options.runs},
            {"seed", m_options.seed},
            {"bots", bots}};
}

std::string Report::Table() const {
    std::string out;
    for (const std::string& bot : m_options.bots) {
        out +=
            bot + "\n level  first-try  attempts(mean/p90/max)  within-5  coins-before  earnings\n";
        for (const LevelStats& r : RowsOf(bot)) {
            // A row at the stated field widths takes 76 characters. Larger figures widen it, and
            // snprintf cuts whatever does not fit instead of running past the buffer.
            char line[160];
            std::snprintf(line, sizeof line,
                          " %5d%s %8.0f%%   %6.2f / %2d / %2d        %5.0f%%  %12.0f  %9.0f\n",
                          r.level, r.boss ? "*" : " ", 100 * r.firstTryWinRate, r.attemptsMean,
                          r.attemptsP90, r.attemptsMax, 100 * r.Within5Rate(), r.coinsBefore,
                          r.earnings);
            out += line;
        }
    }
    return out;
}

engine::Status Report::Write() const {
    const fs::path dir(m_options.outDir);
    std::error_code ec;
    // create_directories returns false for a folder that already exists, which is fine here, so
    // success is judged by the error code and by what stands at the path.
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir)) {
        return engine::Error{m_options.outDir + ": cannot make the folder"};
    }
    // One flat copy of all battle records, bot by bot and campaign by campaign, which sets the row
    // order handed to the runs file.
    std::vector<BattleRecord> battles;
    for (const auto& campaigns : m_results.byBot) {
        for (const CampaignResult& c : campaigns) {
            battles.insert(battles.end(), c.battles.begin(), c.battles.end());
        }
    }
    // Builds a chart of one figure: `value` picks it from a row, and each bot becomes a series in
    // the order of options.bots, so a bot has the same colour in every plot.
    auto plot = [&](const char* title, const char* yLabel, auto value) {
        SvgPlot p;
        p.title = title;
        p.yLabel = yLabel;
        p.firstLevel = m_options.firstLevel;
        for (const std::string& bot : m_options.bots) {
            SvgPlot::Series s{bot, {}};
            for (const LevelStats& r : RowsOf(bot)) {
                s.values.push_back(value(r));
            }
            p.series.push_back(std::move(s));
        }
        return p;
    };
    SvgPlot winRate = plot("First-try win rate by level", "first-try win rate",
                           [](const LevelStats& r) { return r.firstTryWinRate; });
    // A fixed top keeps a rate of 1 at the upper edge even when the best bot only reaches 0.6; the
    // other plots scale to their data.
    winRate.yMax = 1.0;
    winRate.guides = {0.4, 0.85};
    const SvgPlot coins = plot("Coins when the level opens", "coins",
                               [](const LevelStats& r) { return r.coinsBefore; });
    const SvgPlot earnings =
        plot("Earnings of the won level", "coins", [](const LevelStats& r) { return r.earnings; });
    SvgPlot attempts = plot("Attempts until won (mean)", "attempts",
                            [](const LevelStats& r) { return r.attemptsMean; });
    // The same five attempts that the within-five rate is measured against.
    attempts.guides = {5};

    // All contents are complete before the first file is opened. RunSim prints these names in its
    // closing message, so a change here has to be repeated there.
    const std::pair<const char*, std::string> files[] = {
        {"levels.csv", CsvWriter::Levels(m_levels)},
        {"runs.csv", CsvWriter::Runs(battles)},
        {"summary.json", Summary().dump(1) + "\n"},
        {"win_rate.svg", winRate.Render()},
        {"coins.svg", coins.Render()},
        {"earnings.svg", earnings.Render()},
        {"attempts.svg", attempts.Render()},
    };
    // Files written before a failure stay in the folder; the rest are not attempted.
    for (const auto& [name, text] : files) {
        if (engine::Status s = WriteFile(dir / name, text); !s) {
            return s;
        }
    }
    return {};
}

}  // namespace sim
