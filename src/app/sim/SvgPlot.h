#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sim {

// A line chart by level as an SVG picture: one line per series (a bot), a legend, axes with
// their ticks and a title. Plain text with fixed precision, so the same figures give the
// same bytes.
class SvgPlot {
public:
    struct Series {
        std::string name;
        std::vector<double> values;  // one per level, in order
    };

    std::string title;
    std::string yLabel;
    int firstLevel = 1;
    std::vector<Series> series;
    // The value range of the y axis; unset: from 0 to the largest value.
    std::optional<double> yMax;
    // Dashed horizontal lines at these values (the bounds a curve should keep within).
    std::vector<double> guides;

    std::string Render() const;
};

}  // namespace sim
