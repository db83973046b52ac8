#ifndef ruvoProcessMemory_h
#define ruvoProcessMemory_h

// Allocator settings of a batch run. A run frees and allocates blocks of
// tens of megabytes (meshes, grids, per-element tables); by default each
// such block is a fresh mapping whose pages fault in on first touch, which
// costs more than the work on them. Keeping freed blocks in the heap lets
// later allocations reuse pages already mapped.
namespace ruvoProcessMemory {
// Blocks up to 1 GiB come from the heap and freed memory stays with the
// process until it ends. Returns false when the allocator refused.
bool KeepFreedMemoryForReuse();
}

#endif
