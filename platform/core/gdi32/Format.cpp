// wsprintfW: C-style formatting into a buffer of at most 1024 characters, the platform's limit. Numbers
// are converted by the C library's exact decimal conversion (or the standard library's, which gives the same
// digits); non-finite values print as "inf" and "nan".
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <string>

#include "win32/windows.h"

namespace {

constexpr size_t kBufferLimit = 1024;  // characters, the terminating zero included
constexpr int kLargestField = 512;     // width and precision beyond this are cut

struct Spec {
    std::string flags;
    int width = -1;
    int precision = -1;
    int size = 0;  // -1 = h, 0 = default (32 bits), 1 = 64 bits
    wchar_t conversion = 0;
};

// The field as the C library prints it, from a narrow format rebuilt from the conversion.
template <class T>
std::string Printed(const Spec& spec, char conversion, const char* length, T value) {
    std::string format = "%" + spec.flags;
    if (spec.width >= 0) {
        format += std::to_string(spec.width);
    }
    if (spec.precision >= 0) {
        format += "." + std::to_string(spec.precision);
    }
    format += length;
    format += conversion;
    char field[2 * kLargestField + 400];
    const int n = std::snprintf(field, sizeof field, format.c_str(), value);
    return n < 0 ? std::string()
                 : std::string(field, std::min<size_t>(static_cast<size_t>(n), sizeof field - 1));
}

std::wstring Widened(const std::string& s) {
    return std::wstring(s.begin(), s.end());
}

std::wstring Padded(std::wstring text, const Spec& spec) {
    if (spec.width > static_cast<int>(text.size())) {
        const size_t pad = static_cast<size_t>(spec.width) - text.size();
        if (spec.flags.find('-') != std::string::npos) {
            text.append(pad, L' ');
        } else {
            text.insert(0, pad, L' ');
        }
    }
    return text;
}

std::wstring FormatDouble(const Spec& spec, double value) {
    if (std::isnan(value)) {  // whatever its sign bit, as a plain "nan"
        Spec plain = spec;
        plain.flags.erase(std::remove(plain.flags.begin(), plain.flags.end(), '0'), plain.flags.end());
        return Padded(L"nan", plain);
    }
    const char c = static_cast<char>(spec.conversion);
    if (c == 'f' && spec.flags.empty()) {
        // The same digits as printf's, without building a format and parsing it again.
        char digits[2 * kLargestField + 400];
        const auto [end, error] =
            std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed,
                          spec.precision < 0 ? 6 : spec.precision);
        if (error == std::errc()) {
            return Padded(Widened(std::string(digits, end)), spec);
        }
    }
    return Widened(Printed(spec, c, "", value));
}

std::wstring FormatString(const Spec& spec, const wchar_t* text) {
    std::wstring s = text ? text : L"(null)";
    if (spec.precision >= 0 && static_cast<size_t>(spec.precision) < s.size()) {
        s.resize(static_cast<size_t>(spec.precision));
    }
    return Padded(std::move(s), spec);
}

std::wstring FormatNarrow(const Spec& spec, const char* text) {
    const std::string s = text ? text : "(null)";
    return FormatString(spec, std::wstring(s.begin(), s.end()).c_str());
}

std::wstring FormatInteger(const Spec& spec, va_list& args) {
    const char c = static_cast<char>(spec.conversion == L'i' ? L'd' : spec.conversion);
    const bool isSigned = c == 'd';
    if (spec.size > 0) {
        return isSigned ? Widened(Printed(spec, c, "ll", va_arg(args, long long)))
                        : Widened(Printed(spec, c, "ll", va_arg(args, unsigned long long)));
    }
    // 'l' is 32 bits, as on the platform.
    const int raw = va_arg(args, int);
    if (spec.size < 0) {
        return isSigned
                   ? Widened(Printed(spec, c, "", static_cast<int>(static_cast<short>(raw))))
                   : Widened(Printed(spec, c, "", static_cast<unsigned>(static_cast<unsigned short>(raw))));
    }
    return isSigned ? Widened(Printed(spec, c, "", raw))
                    : Widened(Printed(spec, c, "", static_cast<unsigned>(raw)));
}

int Number(const wchar_t*& p, va_list& args) {
    if (*p == L'*') {
        ++p;
        return std::clamp(va_arg(args, int), -1, kLargestField);
    }
    int n = 0;
    while (*p >= L'0' && *p <= L'9') {
        n = std::min(n * 10 + static_cast<int>(*p - L'0'), kLargestField);
        ++p;
    }
    return n;
}

// Reads one conversion after '%'; on return `p` is past it. `spec.conversion` is 0 when it is malformed.
Spec ParseSpec(const wchar_t*& p, va_list& args) {
    Spec spec;
    while (*p == L'-' || *p == L'+' || *p == L' ' || *p == L'#' || *p == L'0') {
        spec.flags += static_cast<char>(*p++);
    }
    if (*p == L'*' || (*p >= L'0' && *p <= L'9')) {
        spec.width = Number(p, args);
        if (spec.width < 0) {  // a negative '*' width means left alignment
            spec.flags += '-';
            spec.width = 1;
        }
    }
    if (*p == L'.') {
        ++p;
        spec.precision = std::max(Number(p, args), 0);
    }
    if (*p == L'h') {
        spec.size = -1;
        ++p;
    } else if (*p == L'l') {
        ++p;
        if (*p == L'l') {
            spec.size = 1;
            ++p;
        }
    } else if (p[0] == L'I' && p[1] == L'6' && p[2] == L'4') {
        spec.size = 1;
        p += 3;
    }
    if (*p != 0) {
        spec.conversion = *p++;
    }
    return spec;
}

std::wstring FormatOne(const Spec& spec, va_list& args) {
    switch (spec.conversion) {
        case L'd':
        case L'i':
        case L'u':
        case L'x':
        case L'X':
        case L'o':
            return FormatInteger(spec, args);
        case L'f':
        case L'F':
        case L'e':
        case L'E':
        case L'g':
        case L'G':
            return FormatDouble(spec, va_arg(args, double));
        case L'c':
        case L'C':
            return Padded(std::wstring(1, static_cast<wchar_t>(va_arg(args, int))), spec);
        case L's':
            return spec.size < 0 ? FormatNarrow(spec, va_arg(args, const char*))
                                 : FormatString(spec, va_arg(args, const wchar_t*));
        case L'S':
            return FormatNarrow(spec, va_arg(args, const char*));
        case L'p':
            return Widened(Printed(spec, 'p', "", va_arg(args, void*)));
        default:  // "%%" and anything unknown print the character itself
            return std::wstring(1, spec.conversion);
    }
}

}  // namespace

int wsprintfW(LPWSTR buffer, LPCWSTR format, ...) {
    if (buffer == nullptr || format == nullptr) {
        return 0;
    }
    va_list args;
    va_start(args, format);
    std::wstring out;
    for (const wchar_t* p = format; *p != 0 && out.size() < kBufferLimit;) {
        if (*p != L'%') {
            out += *p++;
            continue;
        }
        ++p;
        const Spec spec = ParseSpec(p, args);
        if (spec.conversion == 0) {
            break;
        }
        out += FormatOne(spec, args);
    }
    va_end(args);
    out.resize(std::min(out.size(), kBufferLimit - 1));
    std::copy(out.begin(), out.end(), buffer);
    buffer[out.size()] = 0;
    return static_cast<int>(out.size());
}
