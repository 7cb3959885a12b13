#include "app/RandomPlaySession.h"

#include <utility>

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

void RandomPlaySession::Prepare(const std::vector<ScriptCommand>& commands) {
    (void)m_runner.Run(commands, false);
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
