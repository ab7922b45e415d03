#pragma once

#include <cstddef>

namespace lumi::dbf {

inline constexpr size_t kHugePage = size_t{2} << 20;

inline size_t HugePages(size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

// Big buffers are reserved in whole huge pages (env::Env::Reserve): a large
// buffer then fills with one page fault per 2 MB instead of one per 4 KB.

}  // namespace lumi::dbf
