#pragma once

// libtiff on memory: a stream that reads from a view or writes into a growing buffer, an owned
// handle, and error capture. libtiff reports problems through process-wide handlers; ours keep
// the first message of the current thread's call instead of printing it, and failTiff throws
// it once the libtiff function has returned its failure.

#include "../Bytes.h"

#include <tiffio.h>

#include <cstdint>

namespace fw::imaging {

/// What TIFFClientOpen reads from (`input`) or writes into (`output`, which libtiff may also
/// seek in and read back).
struct TiffStream {
    ByteView input;
    ByteBuffer* output = nullptr;
    std::uint64_t pos = 0;

    std::uint64_t size() const { return output ? output->size() : input.size(); }
    const std::uint8_t* data() const { return output ? output->data() : input.data(); }
};

/// Throws ImageError with libtiff's first message of this call, or `fallback` when it gave none.
[[noreturn]] void failTiff(const char* fallback);

/// True when libtiff has reported an error since the handle was opened.
bool tiffErrorPending();

/// Owns an open TIFF handle on a TiffStream.
class TiffHandle {
public:
    TiffHandle(TiffStream& stream, const char* mode);
    ~TiffHandle();
    TiffHandle(const TiffHandle&) = delete;
    TiffHandle& operator=(const TiffHandle&) = delete;

    TIFF* get() const { return tif_; }
    /// Closes the handle (flushing a file being written) and throws on failure.
    void close();

private:
    TIFF* tif_ = nullptr;
};

} // namespace fw::imaging
