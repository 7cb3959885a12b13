/*
 * Runs one game session under a bot and records its battles. Each pass of the loop reads a fresh
 * view, updates the state of the current attempt from it, then asks the bot for one command and
 * runs it. An attempt goes from opened, through inBattle, to onResult, and its record is stored
 * when the result screen closes. The loop ends when the last level is won, a level is lost too
 * often or an attempt takes too long.
 */
#include "app/sim/Campaign.h"

#include <sstream>

#include "app/GameSession.h"
#include "app/ScriptRunner.h"
#include "app/ScriptSession.h"
#include "app/sim/Bot.h"
#include "app/sim/BotView.h"
#include "engine/Log.h"

namespace sim {

using Kind = app::ScriptCommand::Kind;

const char* CampaignResult::EndName(End end) {
    switch (end) {
        case End::Finished:
            return "finished";
        case End::Stuck:
            return "stuck";
        case End::Stalled:
            return "stalled";
    }
    return "finished";
}

CampaignResult Campaign::Play(std::shared_ptr<const content::GameContent> content, Bot& bot,
                              uint64_t seed, int lastLevel, int campaignIndex) {
    // The game's log lines stay in the campaign; a balance run prints its own report.
    engine::LogCapture log(false);
    app::GameSession::Settings settings;
    settings.seed = seed;
    app::GameSession session(std::move(content), settings);
    // The runner reports a refused command here; the bot simply tries again later.
    std::ostringstream out;
    std::ostringstream err;
    app::ScriptRunner runner(session, out, err);
    app::ScriptSession::UseScriptCalendar();
    (void)runner.Run(bot.Setup(), false);
    // One frame runs before the first view is read, after the bot's setup commands have been
    // applied.
    app::ScriptCommand firstFrame;
    firstFrame.kind = Kind::Frames;
    firstFrame.count = 1;
    (void)runner.Run({firstFrame}, false);

    CampaignResult result;
    // One record is reused for all attempts: campaign and bot stay fixed, and the other fields are
    // overwritten as each attempt proceeds.
    BattleRecord current;
    current.campaign = campaignIndex;
    current.bot = bot.Name();
    bool opened = false;    // the attempt's level is open (its coins noted)
    bool inBattle = false;  // between the battle button and the result screen
    bool onResult = false;  // on the result screen of the attempt
    int attempt = 1;
    double attemptStart = 0;
    app::ScriptCommand idle;
    idle.kind = Kind::Wait;
    idle.seconds = 0.25;

    while (true) {
        const BotView view = BotView::Read(session);
        const bool won = view.OnScreen("LevelCompleteScreen");
        const bool resultShown = won || view.OnScreen("FailScreen");
        // A positive price shows that the level is ready; coins noted here are those held before
        // the bot buys anything.
        if (!opened && view.OnScreen("MainMenuScreen") && !view.fighting && view.meleePrice > 0) {
            opened = true;
            current.coinsBefore = view.coins;
            current.attempt = attempt;
            attemptStart = view.time;
        }
        if (inBattle && resultShown) {
            inBattle = false;
            onResult = true;
            current.won = won;
            // Until now the field held the time of the battle tap; here it becomes a duration. A
            // tap at 12.5 and a result seen at 40.0 give 27.5.
            current.battleSeconds = view.time - current.battleSeconds;
            current.collected = view.earnings;
        }
        if (onResult) {
            if (resultShown) {
                // Taken again on each pass while the screen is up, so the values kept are the last
                // ones seen before it closed, with the reward included once it is paid.
                current.coinsAfter = view.coins;
                current.earnings = current.won ? view.rewardPaidAmount : 0;
            } else {
                // The result screen has closed: the attempt is over.
                onResult = false;
                opened = false;
                result.battles.push_back(current);
                if (current.won) {
                    result.lastWon = current.level;
                    attempt = 1;
                    if (current.level >= lastLevel) {
                        result.end = CampaignResult::End::Finished;
                        break;
                    }
                } else if (++attempt > MaxAttempts) {
                    result.end = CampaignResult::End::Stuck;
                    break;
                }
                // Starts over with a new view, so that the next attempt can open before the bot
                // makes a move in it.
                continue;
            }
        }
        // Until the next attempt opens, attemptStart is still that of the previous one. A battle
        // cut off here is not added to the results.
        if (view.time - attemptStart > MaxAttemptSeconds) {
            result.end = CampaignResult::End::Stalled;
            break;
        }

        const app::ScriptCommand command = bot.Next(view);
        const bool battleButton = command.kind == Kind::Tap && command.args.size() == 1 &&
                                  command.args[0] == "Battle_Btn";
        // Noted before the tap is run, while the view still shows both armies as they enter the
        // battle. If the tap is refused, inBattle stays false and the next tap overwrites these
        // values.
        if (battleButton && !inBattle) {
            current.level = view.visibleLevelId + 1;
            current.levelRecord = view.levelNo + 1;
            current.boss = view.boss;
            current.playerStrength = BotView::Strength(view.playerCells);
            current.enemyStrength = BotView::Strength(view.enemyCells);
            current.battleSeconds = view.time;
        }
        if (runner.Run({command}, false) != app::ScriptRunner::Done) {
            // A button the screen refused (still locked, say): only a wasted move.
            err.str("");
            (void)runner.Run({idle}, false);
        } else if (battleButton) {
            inBattle = true;
        }
        // The runner's output is not used; clearing it keeps the buffer from growing over a long
        // campaign.
        out.str("");
    }
    result.gameSeconds = session.World().GetClock().Time();
    result.frames = static_cast<long long>(session.World().GetClock().FrameCount());
    return result;
}

}  // namespace sim
