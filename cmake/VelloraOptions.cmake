# Compiler settings shared by every target. The arithmetic of the analysis is fixed to the bit, so no
# contraction into fused multiply-adds and no fast-math, at any optimisation level or -march.
add_library(vellora_options INTERFACE)
target_compile_options(vellora_options INTERFACE
  -Wall -Wextra -Wpedantic
  $<$<BOOL:${VELLORA_WERROR}>:-Werror>
  -ffp-contract=off -fno-fast-math
  $<$<BOOL:${VELLORA_NATIVE}>:-march=native>)

# The same for C and C++ sources that do not link vellora_options (third-party-free, so this is all of them).
add_compile_options(-ffp-contract=off -fno-fast-math)

if(VELLORA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
