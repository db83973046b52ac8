#ifndef ruvoThreads_h
#define ruvoThreads_h

#include <cstddef>
#include <functional>

// Worker threads of the parallel stages (element loop, writers, slice
// decoding). Work is cut into fixed blocks, so what each block computes does
// not depend on the number of threads; only the order of the work does.
namespace ruvoThreads {
// Every core by default; the environment variable QUORVEL_THREADS (a whole
// number from 1) caps it, and 1 runs everything on the calling thread. A
// value that is not such a number is ignored with one warning on standard
// error. Read once, at the first call.
int GetCount();

// Makes GetCount answer `count` (tests comparing thread counts); 0 goes
// back to the environment's value.
void SetCountForTesting(int count);

// What GetCount reads from `value` (the variable's text, null when unset)
// with `cores` cores; `warning` receives why a value was ignored.
int CountFor(const char* value, int cores, const char** warning);

// Calls work(begin, end) for the blocks [0, grain), [grain, 2 grain), ...
// up to n, on at most GetCount() threads (the calling thread included; the
// others are kept from one call to the next), and returns when every block
// is done. With one thread, or one block, the blocks run in order on the
// calling thread. `work` must not throw.
void For(std::size_t n,
         std::size_t grain,
         const std::function<void(std::size_t begin, std::size_t end)>& work);
}

#endif
