/*
 * Reads the advertising identifier file, parses it, runs its check while capturing the log, and
 * writes the result back if its text differs from what was read. Every failure before the write
 * returns 1 with the file untouched. The write itself goes to a temporary file that is then
 * renamed over the original.
 */
#include "app/CheckAdIdsCommand.h"

#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>

#include "engine/Log.h"
#include "engine/data/DataError.h"
#include "engine/data/DataNode.h"
#include "monetization/AdPackageIds.h"

namespace app {

namespace {
bool ReadText(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    // An empty file counts as read; its empty text is refused later as invalid JSON.
    return static_cast<bool>(in) || in.eof();
}

bool WriteReplacing(const std::string& path, const std::string& text) {
    // Beside the target, so the rename stays on one file system and replaces the file in one step.
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        // Tested after the flush, so that a full disk shows up here, before the original is
        // replaced.
        if (!out) {
            out.close();
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}
}  // namespace

int RunCheckAdIds(const std::string& dataDir, std::ostream& out, std::ostream& err) {
    const std::string file = monetization::AdPackageIds::FileName;
    const std::string path = dataDir + "/" + file;
    std::string original;
    if (!ReadText(path, original)) {
        err << "toyfront: cannot read " << path << "\n";
        return 1;
    }
    // The false argument makes a syntax error return a discarded value instead of throwing.
    nlohmann::json json = nlohmann::json::parse(original, nullptr, false);
    if (json.is_discarded()) {
        err << "toyfront: " << file << ": not valid JSON\n";
        return 1;
    }
    monetization::AdPackageIds ids;
    try {
        ids = monetization::AdPackageIds::FromJson(engine::DataNode(file, json));
    } catch (const engine::DataError& e) {
        err << "toyfront: " << e.what() << "\n";
        return 1;
    }

    {
        engine::LogCapture log;
        // A capture already running keeps its earlier lines; only the check's are printed.
        const size_t first = log.Entries().size();
        ids.CheckErrors();
        for (size_t k = first; k < log.Entries().size(); ++k) {
            const engine::LogEntry& e = log.Entries()[k];
            out << "[" << engine::Log::LevelName(e.level) << "] " << e.message << "\n";
        }
    }

    // Whole texts are compared, so a file with the same values but other indentation or no final
    // newline is rewritten too.
    const std::string cleaned = ids.ToJson().dump(2) + "\n";
    if (cleaned == original) {
        out << file << ": unchanged\n";
        return 0;
    }
    if (!WriteReplacing(path, cleaned)) {
        err << "toyfront: cannot write " << path << "; it is left as it was\n";
        return 1;
    }
    out << file << ": written\n";
    return 0;
}

}  // namespace app
