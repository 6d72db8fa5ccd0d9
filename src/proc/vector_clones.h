#pragma once
// Marks a small loop function to be built twice, for the baseline processor and for AVX2; the
// loader picks the one the processor runs. The loops keep their results: only the width of the
// vector registers changes.
#define PEL_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
