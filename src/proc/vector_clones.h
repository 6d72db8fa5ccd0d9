#pragma once
// Marks a small loop function to be built twice on x86-64, for the baseline processor and for
// AVX2; the loader picks the one the processor runs. The loops keep their results: only the width
// of the vector registers changes. Elsewhere the mark does nothing.
#if defined(__x86_64__) && defined(__GNUC__) && defined(__linux__)
#define PEL_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define PEL_VECTOR_CLONES
#endif
