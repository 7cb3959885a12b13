#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "engine/Result.h"
#include "render/Bitmap.h"

namespace render {

// Every sprite the UI and the world draw (rounded panels, circles, icons, unit pictures,
// floor markers, bars), painted once at start-up from the vector recipes of data/icons.json.
class IconLibrary {
public:
    // Reads DATA_DIR/icons.json; the error names the file, the field and the problem.
    static engine::Result<std::shared_ptr<IconLibrary>> Load(const std::string& dataDir);

    // The sprite's pixels, or null for a name the data does not know.
    const Bitmap* Find(const std::string& sprite) const;
    // Nine-slice border of a sprite in its own pixels (rounded panels stretch without
    // stretching their corners); 0 for sprites drawn stretched whole.
    int Border(const std::string& sprite) const;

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
