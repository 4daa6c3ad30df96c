#pragma once

/** Marks a hot loop function to be built twice on x86-64 with GCC, for SSE2 and for AVX2, the wider
    one picked at load time where the processor has it. Without FMA both builds do the same IEEE
    operations in the same order on each element, so results do not depend on which one runs.

    Sanitizer builds keep the plain loops: the clones' resolvers run while the program is relocated,
    before a sanitizer's runtime is up, and its instrumentation would crash them. Those builds thus
    test the SSE2 loops and the release build the AVX2 ones. */
#if defined(__x86_64__) && defined(__GNUC__) && ! defined(__clang__) \
    && ! defined(__SANITIZE_THREAD__) && ! defined(__SANITIZE_ADDRESS__)
 #define VORTANE_WIDE_LOOPS __attribute__ ((target_clones ("avx2", "default")))
#else
 #define VORTANE_WIDE_LOOPS
#endif
