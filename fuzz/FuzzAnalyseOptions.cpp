// vellora-analyse's command line: the input is split at NUL bytes into arguments. Any command line gets
// either options or one error message, never a crash; accepted options are within their ranges.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/vellora-analyse/Options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args;
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    if (!current.empty())
        args.push_back(current);

    analyse::ParseResult result = analyse::ParseArguments(args);
    if (!result.error.empty())
        return 0;
    const analyse::Options& o = result.options;
    // Like --help, the listings answer and exit without inputs.
    if (o.help || o.version || o.listInstruments || o.listTemperaments)
        return 0;
    // A tuning reads the precise or the strum rows only, against an A4 of the precise range.
    if (o.tuning && (!(o.precise || o.strum) || o.tuning->a4 < 400.0 || o.tuning->a4 > 480.0))
        std::abort();
    if (o.hop == 0 || !(o.a4 > 0.0) || !std::isfinite(o.a4) ||
        (o.files.empty() && o.filesFrom.empty() && !o.demo))
        std::abort();
    return 0;
}
