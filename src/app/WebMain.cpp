// The page's entry point. The page (web/index.html) has mounted the persistent save folder and
// loaded it from the browser's storage before main runs; it passes the query's options as
// arguments.
#include <emscripten.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/Options.h"
#include "app/WebHost.h"

namespace {
// The page's one game: the browser calls back into it, so it outlives main.
std::unique_ptr<app::WebHost> g_host;
std::string g_dump;

void AnimationFrame() {
    if (!g_host->Frame()) {
        emscripten_cancel_main_loop();
    }
}

EM_JS(void, toyfront_save_changed, (), {
    if (Module.toyfrontSaveChanged)
        Module.toyfrontSaveChanged();
});

EM_JS(void, toyfront_script_done, (int rc), {
    if (Module.toyfrontScriptDone)
        Module.toyfrontScriptDone(rc);
});
}  // namespace

// The running game's state dump, for the page's hooks; valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* toyfront_dump() {
    g_dump = g_host ? g_host->Dump() : "";
    return g_dump.c_str();
}

// The drawn frames' times, for the page's hooks; valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* toyfront_frame_stats() {
    g_dump = g_host ? g_host->FrameStats() : "";
    return g_dump.c_str();
}

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    engine::Result<app::Options> parsed = app::ParseOptions(args);
    if (!parsed) {
        std::fprintf(stderr, "toyfront: %s\n", parsed.ErrorMessage().c_str());
        return 2;
    }
    auto host = app::WebHost::Open(*parsed, "/data");
    if (!host) {
        std::fprintf(stderr, "toyfront: %s\n", host.ErrorMessage().c_str());
        return 1;
    }
    g_host = std::move(*host);
    g_host->SetSaveChanged([] { toyfront_save_changed(); });
    if (!parsed->scriptFile.empty()) {
        toyfront_script_done(g_host->RunScript());
        return 0;
    }
    g_host->StartGame();
    // The browser's animation frame paces the game; main returns and the page keeps running.
    emscripten_set_main_loop(AnimationFrame, 0, false);
    return 0;
}
