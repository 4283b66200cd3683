/*
 * Each query asks the compiler's processor check once, keeps the answer in a function static, and
 * answers false on anything other than x86.
 */
#include "cpu/CpuFeatures.h"

namespace cpu {

bool HasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

bool HasAvx512() {
#if defined(__x86_64__) || defined(__i386__)
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") &&
                            __builtin_cpu_supports("avx512vl");
    return has;
#else
    return false;
#endif
}

}  // namespace cpu
