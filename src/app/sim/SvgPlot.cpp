/*
 * Draws a line chart by appending SVG elements to one string. Two small functions turn a level's
 * index and a value into picture coordinates, and everything inside the frame is placed through
 * them. Later elements paint over earlier ones, so the order is background, title, grid, guides,
 * level labels, frame, and then the curves with their legend.
 */
#include "app/sim/SvgPlot.h"

#include <algorithm>
#include <cmath>

#include "app/sim/CsvWriter.h"

namespace sim {

namespace {
// Sizes are in picture units. The margins leave a plot area of 800 - 80 - 150 = 570 by 420 - 40 -
// 50 = 330; the left one holds the tick labels, the right one the legend.
constexpr double Width = 800;
constexpr double Height = 420;
constexpr double Left = 80;
constexpr double Right = 150;
constexpr double Top = 40;
constexpr double Bottom = 50;
const char* const Colours[] = {"#1f77b4", "#d62728", "#2ca02c", "#9467bd", "#ff7f0e", "#8c564b"};

std::string N(double v) {
    return CsvWriter::Number(v, 1);
}

// Works in a single pass, so the ampersand of an entity just added is not escaped again.
std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// A round step that gives about five ticks up to `top`.
double TickStep(double top) {
    // `top` must be above zero, as the logarithm has no finite value otherwise. For 420, raw is 84
    // and the magnitude 10; 10, 20, 25 and 50 are all too small, so the step is 100 and the ticks
    // run from 0 to 400.
    const double raw = top / 5;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 2.5, 5.0}) {
        if (raw <= m * magnitude) {
            return m * magnitude;
        }
    }
    return 10 * magnitude;
}

// Large figures as 1.5M / 250K, as the game's labels show them.
std::string TickLabel(double v) {
    if (std::abs(v) >= 1e6) {
        // The decimal is dropped from ten million on: 1500000 becomes 1.5M, 12000000 becomes 12M.
        return CsvWriter::Number(v / 1e6, v >= 1e7 ? 0 : 1) + "M";
    }
    if (std::abs(v) >= 1e4) {
        return CsvWriter::Number(v / 1e3, 0) + "K";
    }
    // Ticks are sums of steps and can miss a whole number by a rounding error, so near-whole
    // values print without decimals; 0.25 keeps its two.
    return std::abs(v - std::round(v)) < 1e-9 ? CsvWriter::Number(v, 0) : CsvWriter::Number(v, 2);
}
}  // namespace

std::string SvgPlot::Render() const {
    size_t count = 0;
    double top = 0;
    for (const Series& s : series) {
        count = std::max(count, s.values.size());
        for (double v : s.values) {
            top = std::max(top, v);
        }
    }
    // Leaves 5% of air above the highest point. When all values are 0 the top becomes 1, since y
    // divides by it; a yMax that is set has to be positive for the same reason.
    top = yMax.value_or(top > 0 ? top * 1.05 : 1);
    const double plotW = Width - Left - Right;
    const double plotH = Height - Top - Bottom;
    // Spreads the levels over the full width: of 30 levels, index 0 is at 80 and index 29 at 650.
    // A single level sits in the middle at 365, which also avoids dividing by zero.
    auto x = [&](size_t i) {
        return Left + (count > 1 ? plotW * static_cast<double>(i) / static_cast<double>(count - 1)
                                 : plotW / 2);
    };
    // SVG counts y downwards, hence the 1 minus: 0 lands at 370 and `top` at 40. Values outside
    // the axis are held at the frame's edge.
    auto y = [&](double v) { return Top + plotH * (1 - std::clamp(v / top, 0.0, 1.0)); };

    std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + N(Width) +
                      "\" height=\"" + N(Height) +
                      "\" font-family=\"sans-serif\" font-size=\"12\">\n";
    out += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    out += "<text x=\"" + N(Width / 2) + "\" y=\"24\" text-anchor=\"middle\" font-size=\"16\">" +
           Escaped(title) + "</text>\n";
    // Horizontal ticks and grid lines.
    const double step = TickStep(top);
    // The small allowance keeps the last tick when the repeated additions end a hair above `top`.
    for (double v = 0; v <= top + step * 1e-6; v += step) {
        out += "<line x1=\"" + N(Left) + "\" y1=\"" + N(y(v)) + "\" x2=\"" + N(Left + plotW) +
               "\" y2=\"" + N(y(v)) + "\" stroke=\"#ddd\"/>\n";
        out += "<text x=\"" + N(Left - 6) + "\" y=\"" + N(y(v) + 4) + "\" text-anchor=\"end\">" +
               TickLabel(v) + "</text>\n";
    }
    // A guide above the axis is drawn along the upper edge: 5 on a chart whose top is 2.1 ends up
    // at y 40.
    for (double g : guides) {
        out += "<line x1=\"" + N(Left) + "\" y1=\"" + N(y(g)) + "\" x2=\"" + N(Left + plotW) +
               "\" y2=\"" + N(y(g)) + "\" stroke=\"#888\" stroke-dasharray=\"6 4\"/>\n";
    }
    // Level ticks: every level when few, else every fifth.
    const size_t every = count > 40 ? 10 : count > 15 ? 5 : 1;
    for (size_t i = 0; i < count; ++i) {
        const int level = firstLevel + static_cast<int>(i);
        // Goes by the level number, not the index, and always labels the first: 30 levels from 3
        // on show 3, 5, 10 and so on to 30.
        if (level % static_cast<int>(every) != 0 && i != 0) {
            continue;
        }
        out += "<text x=\"" + N(x(i)) + "\" y=\"" + N(Top + plotH + 18) +
               "\" text-anchor=\"middle\">" + std::to_string(level) + "</text>\n";
    }
    out += "<rect x=\"" + N(Left) + "\" y=\"" + N(Top) + "\" width=\"" + N(plotW) + "\" height=\"" +
           N(plotH) + "\" fill=\"none\" stroke=\"#333\"/>\n";
    out += "<text x=\"" + N(Left + plotW / 2) + "\" y=\"" + N(Height - 10) +
           "\" text-anchor=\"middle\">level</text>\n";
    out += "<text transform=\"translate(18 " + N(Top + plotH / 2) +
           ") rotate(-90)\" text-anchor=\"middle\">" + Escaped(yLabel) + "</text>\n";
    for (size_t s = 0; s < series.size(); ++s) {
        // The colours start over after the sixth series.
        const char* colour = Colours[s % std::size(Colours)];
        std::string points;
        for (size_t i = 0; i < series[s].values.size(); ++i) {
            points += (i ? " " : "") + N(x(i)) + "," + N(y(series[s].values[i]));
        }
        out += "<polyline fill=\"none\" stroke=\"" + std::string(colour) +
               "\" stroke-width=\"2\" points=\"" + points + "\"/>\n";
        // The dots mark the single levels, and they are all that shows when a series has one
        // value, as a line with one point draws nothing.
        for (size_t i = 0; i < series[s].values.size(); ++i) {
            out += "<circle cx=\"" + N(x(i)) + "\" cy=\"" + N(y(series[s].values[i])) +
                   "\" r=\"3\" fill=\"" + colour + "\"/>\n";
        }
        // Legend rows are 20 apart from y 50 down, in the margin to the right of the plot.
        const double ly = Top + 10 + 20 * static_cast<double>(s);
        out += "<line x1=\"" + N(Left + plotW + 15) + "\" y1=\"" + N(ly) + "\" x2=\"" +
               N(Left + plotW + 40) + "\" y2=\"" + N(ly) + "\" stroke=\"" + colour +
               "\" stroke-width=\"2\"/>\n";
        out += "<text x=\"" + N(Left + plotW + 46) + "\" y=\"" + N(ly + 4) + "\">" +
               Escaped(series[s].name) + "</text>\n";
    }
    out += "</svg>\n";
    return out;
}

}  // namespace sim
