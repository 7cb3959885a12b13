/*
 * Maps bot names to new bot instances owned by the caller. The list and the branches of Make are
 * kept by hand, so a new bot needs an entry in both.
 */
#include "app/sim/BotCatalogue.h"

#include "app/sim/AdsBot.h"
#include "app/sim/CautiousBot.h"
#include "app/sim/GreedyBot.h"

namespace sim {

const std::vector<std::string>& BotCatalogue::Names() {
    static const std::vector<std::string> names = {"greedy", "ads", "cautious"};
    return names;
}

std::unique_ptr<Bot> BotCatalogue::Make(const std::string& name) {
    if (name == "greedy") {
        return std::make_unique<GreedyBot>();
    }
    if (name == "ads") {
        return std::make_unique<AdsBot>();
    }
    if (name == "cautious") {
        return std::make_unique<CautiousBot>();
    }
    return nullptr;
}

}  // namespace sim
