// Hooks for tests and benchmarks: how much the extractor read, and its memory of the last file.
#pragma once

#include <cstdint>

namespace extract::testing {

// Bytes read from files since the program started, and the reads that brought them.
std::uint64_t FileBytesRead();
std::uint64_t FileReads();
// Files parsed from a path since the program started; a count and the icon calls that follow it on
// an unchanged file share one parse.
std::uint64_t FilesParsed();
// Files opened from a path since the program started; one Source opens its file once.
std::uint64_t FilesOpened();
// Forgets the file parsed last, so that the next call parses again.
void ForgetLastFile();

}  // namespace extract::testing
