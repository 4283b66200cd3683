// UTF-8 decoding for MultiByteToWideChar: well-formed sequences as in Unicode's table 3-7, anything else
// one U+FFFD per maximal ill-formed subpart.
#include <cstdint>
#include <cstring>

#include "win32/windows.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The continuation bytes' range after `lead`: narrower for the leads whose next byte excludes overlong
// forms and surrogates.
bool Continues(unsigned char lead, size_t index, unsigned char byte) {
    unsigned char low = 0x80, high = 0xBF;
    if (index == 1) {
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
        else if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    }
    return byte >= low && byte <= high;
}

size_t LengthOf(unsigned char lead) {
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;  // a continuation byte or a lead no sequence may start with
}

// Decodes one character at `at`; `used` gets the bytes it took (at least one). False when ill-formed.
bool DecodeOne(const unsigned char* at, size_t left, char32_t& out, size_t& used) {
    const size_t length = LengthOf(at[0]);
    used = 1;
    if (length == 0)
        return false;
    static constexpr unsigned char kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t c = at[0] & kLeadMask[length];
    for (size_t i = 1; i < length; ++i) {
        if (i >= left || !Continues(at[0], i, at[i]))
            return false;  // the bytes taken so far are one ill-formed part
        c = (c << 6) | (at[i] & 0x3F);
        used = i + 1;
    }
    out = c;
    return true;
}

}  // namespace

int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR bytes, int byteCount, LPWSTR wide,
                               int capacity) {
    if (codePage != CP_UTF8 || bytes == nullptr || byteCount == 0 || byteCount < -1 || capacity < 0 ||
        (capacity > 0 && wide == nullptr))
        return 0;
    const size_t size = byteCount == -1 ? std::strlen(bytes) + 1 : static_cast<size_t>(byteCount);
    const auto* in = reinterpret_cast<const unsigned char*>(bytes);
    int written = 0;
    for (size_t at = 0; at < size;) {
        char32_t c = 0;
        size_t used = 1;
        if (!DecodeOne(in + at, size - at, c, used)) {
            if ((flags & MB_ERR_INVALID_CHARS) != 0)
                return 0;
            c = kReplacement;
        }
        at += used;
        if (capacity > 0) {
            if (written == capacity)
                return 0;
            wide[written] = static_cast<WCHAR>(c);
        }
        ++written;
    }
    return written;
}
