// What the processor offers beyond the baseline the program is compiled for, asked once per process.
// The bottom of the tree: standard library only, so the analysis and the platform may both ask.
#pragma once

namespace cpu {

// AVX2 (eight floats a register), for functions compiled with target("avx2").
bool HasAvx2();

// AVX-512 Foundation and Vector Length (and AVX2 with them), for functions compiled with
// target("avx2,avx512f,avx512vl").
bool HasAvx512();

}  // namespace cpu
