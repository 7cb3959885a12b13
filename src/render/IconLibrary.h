#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Result.h"
#include "render/Bitmap.h"

namespace engine {
class DataNode;
}

namespace render {

// Every sprite the UI and the world draw (rounded panels, circles, icons, unit pictures,
// floor markers, bars), painted once at start-up from the vector recipes of data/icons.json.
//
// icons.json holds hand-made icons ("icons": name -> size, view, border, shapes) and the unit
// pictures as one recipe per family plus a naming rule ("characters"): each unit of
// units.json gets "char_<id>_s1" and "char_<id>_s2", painted from its family's recipe in the
// unit's colour, stage 2 with the gold extras on top. Recipe coordinates are in the icon's
// "view" box, y down, fitted uniformly into its pixel "size".
class IconLibrary {
public:
    // Reads DATA_DIR/icons.json (and the unit colours of DATA_DIR/units.json); the error names
    // the file, the field and the problem.
    static engine::Result<std::shared_ptr<IconLibrary>> Load(const std::string& dataDir);
    // The same from parsed contents; throws engine::DataError.
    static std::shared_ptr<IconLibrary> Load(const engine::DataNode& icons,
                                             const engine::DataNode& units);

    // The sprite's pixels, or null for a name the data does not know.
    const Bitmap* Find(const std::string& sprite) const;
    // Nine-slice border of a sprite in its own pixels (rounded panels stretch without
    // stretching their corners); 0 for sprites drawn stretched whole.
    int Border(const std::string& sprite) const;
    // Every sprite name, sorted; for tests and tools.
    std::vector<std::string> Names() const;

    // For tests and tools: adds or replaces a sprite.
    void Add(const std::string& sprite, Bitmap bitmap, int border = 0);

private:
    struct Entry {
        Bitmap bitmap;
        int border = 0;
    };
    std::unordered_map<std::string, Entry> m_entries;
};

}  // namespace render
