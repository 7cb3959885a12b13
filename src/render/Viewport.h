#pragma once

namespace render {

// A rectangle of the drawable in pixels, origin at the bottom-left (GL's convention).
struct Viewport {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

}  // namespace render
