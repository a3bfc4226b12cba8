/*
 * Connects libtiff to byte buffers held in memory and turns its error reports into ImageError
 * exceptions. TiffHandle installs the handlers once per process, clears the thread's pending
 * message, then opens libtiff through callbacks that read, write, seek and map a TiffStream, with
 * one allocation capped at 1 GiB. The error handler keeps the first message per thread; failTiff
 * consumes it when it throws, and tiffErrorPending only checks for it. A writer must call close()
 * to find out whether the final flush failed.
 */
#include "TiffIo.h"

#include "../ImageError.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace fw::imaging {

namespace {

// Largest buffer libtiff may allocate at once (strip buffers, tables): enough for any image
// within the pixel limit, and a stop for forged strip sizes.
constexpr tmsize_t kMaxLibtiffAllocation = tmsize_t(1) << 30;

// thread_local, so decodes on different threads keep separate messages while sharing the
// process-wide handlers.
thread_local std::string tiffError;

void captureError(const char* module, const char* format, va_list args)
{
    if (!tiffError.empty())
        return; // the first message names the cause; later ones are consequences
    char text[512];
    // vsnprintf truncates longer messages to 511 characters.
    std::vsnprintf(text, sizeof text, format, args);
    tiffError = text;
    // Adds the module name in front unless the text already contains it.
    if (module && *module && tiffError.find(module) == std::string::npos)
        tiffError = std::string(module) + ": " + tiffError;
}

void ignoreWarning(const char*, const char*, va_list) {}

void installHandlers()
{
    static std::once_flag once;
    // call_once installs the handlers only once, even when several threads open their first handle
    // at the same time.
    std::call_once(once, [] {
        TIFFSetErrorHandler(captureError);
        TIFFSetWarningHandler(ignoreWarning);
    });
}

tmsize_t streamRead(thandle_t handle, void* buffer, tmsize_t size)
{
    auto* s = static_cast<TiffStream*>(handle);
    // Reading at or past the end returns 0 bytes.
    if (size <= 0 || s->pos >= s->size())
        return 0;
    // Clamped to what remains: asking for 100 bytes at position 90 of 120 returns 30.
    const std::uint64_t n = std::min<std::uint64_t>(std::uint64_t(size), s->size() - s->pos);
    std::memcpy(buffer, s->data() + s->pos, n);
    s->pos += n;
    return tmsize_t(n);
}

tmsize_t streamWrite(thandle_t handle, void* buffer, tmsize_t size)
{
    auto* s = static_cast<TiffStream*>(handle);
    if (!s->output || size < 0)
        return -1;
    // Writing past the current size, for example after a seek beyond it, grows the buffer up to
    // `end`.
    const std::uint64_t end = s->pos + std::uint64_t(size);
    // Classic TIFF offsets are 32 bits; libtiff checks this too, but never grow past it.
    if (end > 0xffffffffull)
        return -1;
    // A failed resize turns into -1, so no exception passes through libtiff.
    try {
        if (end > s->output->size())
            s->output->resize(end);
    } catch (...) {
        return -1;
    }
    std::memcpy(s->output->data() + s->pos, buffer, std::size_t(size));
    s->pos = end;
    return size;
}

toff_t streamSeek(thandle_t handle, toff_t offset, int whence)
{
    auto* s = static_cast<TiffStream*>(handle);
    std::uint64_t base = 0;
    // SEEK_SET keeps base 0.
    if (whence == SEEK_CUR)
        base = s->pos;
    else if (whence == SEEK_END)
        base = s->size();
    const std::uint64_t target = base + offset;
    // `target < base` catches unsigned wraparound; targets past the cap are refused with -1.
    if (target < base || target > 0xffffffffffull)
        return toff_t(-1);
    s->pos = target;
    return target;
}

int streamClose(thandle_t) { return 0; }

toff_t streamSize(thandle_t handle) { return static_cast<TiffStream*>(handle)->size(); }

// Reading maps the whole input: libtiff then decodes straight from it without copying.
int streamMap(thandle_t handle, void** base, toff_t* size)
{
    auto* s = static_cast<TiffStream*>(handle);
    // Write streams are not mapped; returning 0 makes libtiff use the read callback instead.
    if (s->output)
        return 0;
    *base = const_cast<std::uint8_t*>(s->input.data());
    *size = s->input.size();
    return 1;
}

void streamUnmap(thandle_t, void*, toff_t) {}

} // namespace

void failTiff(const char* fallback)
{
    // The message is taken and cleared before the throw, so the thread's next call starts clean.
    std::string message = tiffError.empty() ? std::string(fallback) : tiffError;
    tiffError.clear();
    throw ImageError(message);
}

bool tiffErrorPending() { return !tiffError.empty(); }

TiffHandle::TiffHandle(TiffStream& stream, const char* mode)
{
    installHandlers();
    // Clears messages left from earlier calls on this thread, so failures name only this handle's
    // cause.
    tiffError.clear();
    TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
    // If the options cannot be allocated, the file is opened with null options, without the
    // allocation cap.
    if (opts)
        TIFFOpenOptionsSetMaxSingleMemAlloc(opts, kMaxLibtiffAllocation);
    tif_ = TIFFClientOpenExt("memory", mode, &stream, streamRead, streamWrite, streamSeek, streamClose, streamSize,
                             streamMap, streamUnmap, opts);
    if (opts)
        TIFFOpenOptionsFree(opts);
    // On failure tif_ stays null and the destructor does nothing.
    if (!tif_)
        failTiff("cannot open the TIFF data");
}

TiffHandle::~TiffHandle()
{
    if (tif_)
        TIFFClose(tif_);
}

void TiffHandle::close()
{
    // tif_ is cleared first, so the destructor does not close the handle again when failTiff
    // throws below.
    TIFF* tif = tif_;
    tif_ = nullptr;
    const bool flushed = TIFFFlush(tif) != 0;
    TIFFClose(tif);
    // A failed flush or any message captured during flush or close counts as failure.
    if (!flushed || !tiffError.empty())
        failTiff("cannot write the TIFF data");
}

} // namespace fw::imaging
