/*
 * Turns the command line into Options or an error message, and holds the help text. ParseOptions
 * walks the arguments once from left to right; an option with a value takes the next argument as
 * well, and a repeated option overwrites its earlier value. Help, version and sim return from
 * inside the loop. The checks on combinations wait until the loop is done, because a command may
 * come after the options it conflicts with.
 */
#include "app/Options.h"

#include <charconv>
#include <cmath>

#include "engine/FloatChars.h"
#include "engine/Printable.h"
#include "engine/QualitySettings.h"

namespace app {

namespace {
engine::Error Fail(std::string message) {
    return engine::Error{std::move(message)};
}

// The whole text must be a number. from_chars stops at the first character that does not fit, so
// "12x" fails on ptr == end; "-1" fails because the type is unsigned, and a value beyond 64 bits
// fails through ec. Also reads the quality level.
bool ParseSeed(const std::string& text, uint64_t& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && !text.empty();
}

// Like ParseSeed, but infinities and NaN are refused as well: NaN compares false with both bounds
// of a range check and would pass it.
bool ParseFloat(const std::string& text, float& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = engine::FloatFromChars(text.data(), end, out);
    return ec == std::errc() && ptr == end && !text.empty() && std::isfinite(out);
}
}  // namespace

// Written by hand, so a new option or a changed default in ParseOptions has to be repeated here.
// The text is a literal, and callers must not free it.
const char* UsageText() {
    return "Usage:\n"
           "  toyfront [--prefs PATH] [--seed N] [--analytics PATH] [--quality 0|1|2]\n"
           "           [--render-scale F] [--font PATH] [--frame-stats] [--frame-times FILE]\n"
           "           [--stats] [--trace FILE] [--record FILE]\n"
           "      Play the game in a window (F11: fullscreen, Escape: close the top panel,\n"
           "      F3: debug overlay).\n"
           "  toyfront --script FILE --screenshot PATH [--prefs PATH] [--seed N] [--frame-stats]\n"
           "           [--frame-times FILE]\n"
           "      Play a script in the window from the splash scene and save the last frame.\n"
           "  toyfront script FILE [--prefs PATH] [--seed N] [--analytics PATH] [--from-splash]\n"
           "                       [--http real] [--stats] [--trace FILE]\n"
           "      Play a script of taps, drags and waits headless and print the game state.\n"
           "  toyfront sim [--levels A-B] [--runs N] [--seed S] [--bot NAME[,NAME...]]\n"
           "               [--jobs J] [--out DIR] [--data DIR]\n"
           "      Play N campaigns headless from a fresh install through levels A to B\n"
           "      (default 1-30, 100 runs, seed 1, bot greedy, every core, out sim-out) with\n"
           "      a reference bot (greedy, ads or cautious; several give one line each in the\n"
           "      plots) and write levels.csv, runs.csv, summary.json and the plots into DIR.\n"
           "  toyfront data populate-collection\n"
           "      Rewrite the collection's combined list from its melee and projectile lists\n"
           "      (the data folder, or $TOYFRONT_DATA).\n"
           "  toyfront data check-ad-ids\n"
           "      Remove stray spaces from the ad identifiers of ad_ids.json in place and\n"
           "      report the empty ones.\n"
           "  toyfront --help | --version\n"
           "\n"
           "Options:\n"
           "  --prefs PATH      the save file (default: $XDG_DATA_HOME/toyfront/prefs.db);\n"
           "                    a new path is a fresh install\n"
           "  --seed N          seed of the random source (headless runs repeat exactly)\n"
           "  --analytics PATH  write analytics events as JSON lines to PATH\n"
           "  --from-splash     start at the splash scene instead of the gameplay scene\n"
           "  --script FILE     with the window: play FILE from the splash scene\n"
           "  --screenshot PATH with --script: write a PNG of the last frame\n"
           "  --frame-stats     print the median and 99th-percentile frame time on exit\n"
           "  --frame-times FILE write each drawn frame's time in milliseconds to FILE on\n"
           "                    exit, one a line, oldest first\n"
           "  --stats           print frame and zone times, draw calls, scene counts and\n"
           "                    memory on exit (on standard error)\n"
           "  --trace FILE      write the frames' zones as a Chrome trace (Perfetto opens it)\n"
           "  --record FILE     with the window: write the play as a script that\n"
           "                    'toyfront script FILE' replays to the same state (ads are\n"
           "                    scripted meanwhile), and print the final state on exit\n"
           "  --quality L       quality level 0 (cheapest), 1 or 2 (default: data/desktop.json)\n"
           "  --render-scale F  share of the window's resolution the 3D view is drawn at,\n"
           "                    0.25 to 1 (default: data/desktop.json)\n"
           "  --font PATH       the TrueType font of the interface\n"
           "  --http real       with a script: send HTTP requests for real instead of playing\n"
           "                    the script's http answers\n";
}

// Reads from index 0, so the program name must already be gone from args.
engine::Result<Options> ParseOptions(const std::vector<std::string>& args) {
    Options o;
    // Set once a command is taken. A second command word then matches no branch and ends as an
    // unexpected argument, while options may still stand before or after the command.
    bool sawCommand = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the following argument and moves i onto it, so that the loop does not read it as
        // an option. A missing or empty one gives nullopt and leaves i alone.
        auto value = [&](const char* name) -> std::optional<std::string> {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                return std::nullopt;
            }
            (void)name;
            return args[++i];
        };
        // Ends the parse at once: `--help --bogus` shows the help, but `--bogus --help` has
        // already failed on the first argument.
        if (a == "--help" || a == "-h") {
            o.mode = Options::Mode::Help;
            return o;
        }
        if (a == "--version") {
            o.mode = Options::Mode::Version;
            return o;
        }
        // These options differ only in the member they fill. The chain below ends in fontPath, so
        // an option added to this condition without its own arm would overwrite the font.
        if (a == "--prefs" || a == "--analytics" || a == "--screenshot" || a == "--font" ||
            a == "--trace" || a == "--record" || a == "--frame-times") {
            auto v = value(a.c_str());
            if (!v) {
                return Fail("option " + a + " needs a path");
            }
            (a == "--prefs"         ? o.prefsPath
             : a == "--analytics"   ? o.analyticsPath
             : a == "--screenshot"  ? o.screenshotPath
             : a == "--trace"       ? o.tracePath
             : a == "--record"      ? o.recordPath
             : a == "--frame-times" ? o.frameTimesPath
                                    : o.fontPath) = *v;
        } else if (a == "--quality") {
            auto v = value("--quality");
            uint64_t level = 0;
            // The range is checked in 64 bits, before the conversion to int, so a huge number
            // cannot shrink into a valid level.
            if (!v || !ParseSeed(*v, level) ||
                level > static_cast<uint64_t>(engine::QualitySettings::HighestLevel)) {
                return Fail("option --quality needs 0, 1 or 2");
            }
            o.quality = static_cast<int>(level);
        } else if (a == "--render-scale") {
            auto v = value("--render-scale");
            float scale = 0;
            // Both ends of the range are accepted.
            if (!v || !ParseFloat(*v, scale) || scale < engine::QualitySettings::MinRenderScale ||
                scale > 1.0f) {
                return Fail("option --render-scale needs a number from 0.25 to 1");
            }
            o.renderScale = scale;
        } else if (a == "--seed") {
            auto v = value("--seed");
            uint64_t seed = 0;
            if (!v || !ParseSeed(*v, seed)) {
                return Fail("option --seed needs a non-negative integer");
            }
            o.seed = seed;
        } else if (a == "--http") {
            auto v = value("--http");
            if (!v || (*v != "real" && *v != "scripted")) {
                return Fail("option --http needs real or scripted");
            }
            // Writing scripted sets false, so in `--http real --http scripted` the last one wins.
            o.realHttp = *v == "real";
        } else if (a == "--from-splash") {
            o.fromSplash = true;
        } else if (a == "--frame-stats") {
            o.frameStats = true;
        } else if (a == "--stats") {
            o.stats = true;
        } else if (a == "--script") {
            // Leaves the mode alone, unlike the script command. The checks after the loop tell the
            // window's script from the headless one by this.
            auto v = value("--script");
            if (!v) {
                return Fail("option --script needs a file");
            }
            // Shares scriptFile with the script command, so whichever comes later on the line
            // decides the file.
            o.scriptFile = *v;
        } else if (!a.empty() && a[0] == '-') {
            // Has to come after every known option. A lone "-" lands here too, while an empty
            // argument falls through to the last branch.
            return Fail("unknown option '" + engine::Printable(a) + "'");
        } else if (!sawCommand && a == "script") {
            sawCommand = true;
            // A leading dash is refused here, so `script --stats` reports the missing file instead
            // of playing one named --stats.
            if (i + 1 >= args.size() || args[i + 1].empty() || args[i + 1][0] == '-') {
                return Fail("script needs a FILE");
            }
            o.mode = Options::Mode::Script;
            o.scriptFile = args[++i];
        } else if (!sawCommand && a == "sim") {
            // Everything after sim is handed on unparsed, and the checks below are skipped.
            // `--seed 3 sim --runs 5` sets seed to 3 here and leaves "--runs" and "5" in simArgs.
            o.mode = Options::Mode::Sim;
            o.simArgs.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
            // A request for help anywhere among them wins over running the simulation.
            for (const std::string& rest : o.simArgs) {
                if (rest == "--help" || rest == "-h") {
                    o.mode = Options::Mode::Help;
                }
            }
            return o;
        } else if (!sawCommand && a == "data") {
            sawCommand = true;
            if (i + 1 >= args.size() ||
                (args[i + 1] != "populate-collection" && args[i + 1] != "check-ad-ids")) {
                return Fail("data needs a task: populate-collection or check-ad-ids");
            }
            // Steps onto the task, so that the next round does not meet it as a stray word.
            ++i;
            // The check above let only two names through, so whatever is not check-ad-ids is
            // populate-collection. A third task needs a change in both places.
            o.mode = args[i] == "check-ad-ids" ? Options::Mode::CheckAdIds
                                               : Options::Mode::PopulateCollection;
        } else {
            return Fail("unexpected argument '" + engine::Printable(a) + "'");
        }
    }
    // No argument sets Mode::Game, so here it means that no command was given; an empty scriptFile
    // then means the player's own game.
    if (o.mode == Options::Mode::Game && !o.screenshotPath.empty() && o.scriptFile.empty()) {
        return Fail("--screenshot needs --script FILE");
    }
    // `--script FILE --http real` and `script FILE --http real` both pass.
    if (o.realHttp && o.mode == Options::Mode::Game && o.scriptFile.empty()) {
        return Fail("--http belongs to scripts: the game always sends its requests");
    }
    if (o.mode == Options::Mode::Script &&
        (!o.screenshotPath.empty() || o.frameStats || !o.frameTimesPath.empty())) {
        return Fail(
            "--screenshot, --frame-stats and --frame-times belong to the window, not to script");
    }
    // Refuses both kinds of script: the command through the mode, `--script` through the file
    // name.
    if (!o.recordPath.empty() && (o.mode != Options::Mode::Game || !o.scriptFile.empty())) {
        return Fail("--record belongs to the player's game in the window, not to a script");
    }
    if (o.mode == Options::Mode::Script && (o.quality || o.renderScale || !o.fontPath.empty())) {
        return Fail("--quality, --render-scale and --font belong to the window, not to script");
    }
    return o;
}

}  // namespace app
