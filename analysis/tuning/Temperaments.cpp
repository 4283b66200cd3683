#include "analysis/tuning/Temperaments.h"

#include <array>
#include <cmath>

#include "analysis/tuning/Notes.h"

namespace tuning {
namespace {

double CentsOf(double ratio) {
    return 1200.0 * std::log2(ratio);
}

const double PureFifth = CentsOf(1.5);
// Twelve pure fifths overshoot seven octaves by the Pythagorean comma.
const double PythagoreanComma = CentsOf(531441.0 / 524288.0);

// A twelve-note octave scale from eleven fifths stacked upwards from the pitch class `start`; the
// twelfth fifth closes the circle with whatever is left. Degrees are re-counted from C.
Scale FromFifths(std::string name, std::string description, int start, const std::array<double, 11>& fifths) {
    std::array<double, 12> abovePc{};
    int pc = start;
    double cents = 0.0;
    abovePc[static_cast<size_t>(pc)] = 0.0;
    for (const double fifth : fifths) {
        pc = (pc + 7) % 12;
        cents += fifth;
        abovePc[static_cast<size_t>(pc)] = cents;
    }
    Scale scale{std::move(name), std::move(description), {}};
    for (int k = 1; k <= 12; ++k) {
        const double c = abovePc[static_cast<size_t>(k % 12)] - abovePc[0];
        scale.degrees.push_back(k == 12 ? 1200.0 : c - 1200.0 * std::floor(c / 1200.0));
    }
    return scale;
}

std::array<double, 11> Fifths(double size) {
    std::array<double, 11> f{};
    f.fill(size);
    return f;
}

Scale Equal() {
    Scale s{"equal", "Equal temperament", {}};
    for (int k = 1; k <= 12; ++k) s.degrees.push_back(100.0 * k);
    return s;
}

Scale Just() {
    // Five-limit just intonation: the major triads on the root, fourth and fifth are pure.
    const std::array<double, 12> ratios = {16.0 / 15, 9.0 / 8, 6.0 / 5, 5.0 / 4,  4.0 / 3,  45.0 / 32,
                                           3.0 / 2,   8.0 / 5, 5.0 / 3, 16.0 / 9, 15.0 / 8, 2.0};
    Scale s{"just", "Just intonation (five-limit)", {}};
    for (const double r : ratios) s.degrees.push_back(CentsOf(r));
    return s;
}

std::vector<Scale> MakeBuiltIns() {
    const double quarterCommaFifth = CentsOf(std::pow(5.0, 0.25));
    const double wIII = PureFifth - PythagoreanComma / 4.0;
    const double vallotti = PureFifth - PythagoreanComma / 6.0;
    const double p = PureFifth;
    return {
        Equal(),
        // Pure fifths from Eb to G#; the wolf lies between G# and Eb.
        FromFifths("pythagorean", "Pythagorean (pure fifths Eb-G#)", 3, Fifths(PureFifth)),
        Just(),
        FromFifths("meantone", "Quarter-comma meantone (Eb-G#)", 3, Fifths(quarterCommaFifth)),
        // C-G, G-D, D-A and B-F# narrowed by a quarter comma, the rest pure.
        FromFifths("werckmeister3", "Werckmeister III", 0, {wIII, wIII, wIII, p, p, wIII, p, p, p, p, p}),
        // The six fifths F-C-G-D-A-E-B narrowed by a sixth of a comma, the rest pure.
        FromFifths("vallotti", "Vallotti", 5,
                   {vallotti, vallotti, vallotti, vallotti, vallotti, vallotti, p, p, p, p, p}),
    };
}

}  // namespace

const std::vector<Scale>& BuiltInTemperaments() {
    static const std::vector<Scale> builtIns = MakeBuiltIns();
    return builtIns;
}

std::optional<Scale> BuiltInTemperament(std::string_view name) {
    static constexpr std::array<std::array<std::string_view, 2>, 7> aliases = {{
        {"et", "equal"},
        {"12-tet", "equal"},
        {"just-intonation", "just"},
        {"quarter-comma-meantone", "meantone"},
        {"werckmeister", "werckmeister3"},
        {"werckmeister-iii", "werckmeister3"},
        {"werckmeister-3", "werckmeister3"},
    }};
    std::string wanted = NormalisedName(name);
    for (const auto& [alias, builtIn] : aliases)
        if (wanted == alias)
            wanted = builtIn;
    for (const Scale& s : BuiltInTemperaments())
        if (s.name == wanted)
            return s;
    return std::nullopt;
}

}  // namespace tuning
