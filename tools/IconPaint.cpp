// Paints one icon recipe of icons.json at several pixel sizes into a hicolor icon theme tree,
// for the desktop entry. Runs at build time, so the repository holds no pictures.
//
//   toyfront_iconpaint ICONS_JSON RECIPE OUT_DIR NAME SIZE...
//
// writes OUT_DIR/hicolor/SIZExSIZE/apps/NAME.png for each SIZE. Exit 0 on success, 1 when the
// recipe cannot be read or painted, 2 for bad arguments.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/data/DataError.h"
#include "engine/data/DataNode.h"
#include "render/IconLibrary.h"
#include "render/PngWriter.h"

namespace {

int Usage() {
    std::fputs("usage: toyfront_iconpaint ICONS_JSON RECIPE OUT_DIR NAME SIZE...\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        return Usage();
    }
    const std::string iconsPath = argv[1];
    const std::string recipe = argv[2];
    const std::filesystem::path out = argv[3];
    const std::string name = argv[4];
    std::vector<int> sizes;
    for (int i = 5; i < argc; ++i) {
        char* end = nullptr;
        long size = std::strtol(argv[i], &end, 10);
        if (*end != '\0' || size < 1 || size > 2048) {
            std::fprintf(stderr, "toyfront_iconpaint: bad size '%s'\n", argv[i]);
            return Usage();
        }
        sizes.push_back(static_cast<int>(size));
    }

    auto icons = engine::DataNode::ReadFile(iconsPath);
    if (!icons) {
        std::fprintf(stderr, "toyfront_iconpaint: %s\n", icons.ErrorMessage().c_str());
        return 1;
    }
    const nlohmann::json& all = *icons;
    if (!all.contains("icons") || !all["icons"].contains(recipe)) {
        std::fprintf(stderr, "toyfront_iconpaint: %s has no icon '%s'\n", iconsPath.c_str(),
                     recipe.c_str());
        return 1;
    }
    for (int size : sizes) {
        // The recipe alone, at this size: the game's other sprites need not be painted.
        nlohmann::json one = {{"icons", {{recipe, all["icons"][recipe]}}}};
        if (all.contains("palette")) {
            one["palette"] = all["palette"];
        }
        one["icons"][recipe]["size"] = {size, size};
        std::filesystem::path dir =
            out / "hicolor" / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        try {
            auto library = render::IconLibrary::Load(engine::DataNode("icons.json", one),
                                                     engine::DataNode("units.json", {}));
            const render::Bitmap* bitmap = library->Find(recipe);
            engine::Status written = render::PngWriter::Write(
                (dir / (name + ".png")).string(), *bitmap, render::PngWriter::Channels::Rgba);
            if (!written) {
                std::fprintf(stderr, "toyfront_iconpaint: %s\n", written.ErrorMessage().c_str());
                return 1;
            }
        } catch (const engine::DataError& e) {
            std::fprintf(stderr, "toyfront_iconpaint: %s\n", e.what());
            return 1;
        }
    }
    return 0;
}
