#include "app/RandomPlaySession.h"

#include <string>
#include <utility>

#include "app/ScriptCommand.h"

namespace app {

namespace {
GameSession::Settings SettingsFor(const std::string& prefsPath, uint64_t seed) {
    GameSession::Settings settings;
    settings.prefsPath = prefsPath;
    settings.seed = seed;
    return settings;
}
}  // namespace

RandomPlaySession::RandomPlaySession(std::shared_ptr<const content::GameContent> content,
                                     const std::string& prefsPath, uint64_t seed,
                                     uint64_t playerSeed)
    : m_session(std::move(content), SettingsFor(prefsPath, seed)),
      m_runner(m_session, m_out, m_err),
      m_player(playerSeed) {}

void RandomPlaySession::PrepareSave(const std::vector<std::pair<std::string, int32_t>>& values) {
    std::vector<ScriptCommand> lines;
    for (const auto& [key, value] : values) {
        ScriptCommand set;
        set.kind = ScriptCommand::Kind::Set;
        set.args = {key, std::to_string(value)};
        set.count = value;
        lines.push_back(std::move(set));
    }
    (void)m_runner.Run(lines, false);
    DropOutput();
}

void RandomPlaySession::Start() {
    m_session.Start(false);
}

void RandomPlaySession::Step() {
    (void)m_runner.Run({m_player.Next(m_session)}, false);
    DropOutput();
}

void RandomPlaySession::DropOutput() {
    m_out.str("");
    m_err.str("");
}

}  // namespace app
