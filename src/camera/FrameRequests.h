#pragma once

#include <QImage>

#include <functional>

namespace fw::camera {

/// The camera window's pending requests and the order in which a delivered frame F serves
/// them (HandleVideoFrame), each at most once:
///
///   1. CopyStillPending: F becomes the still image.
///   2. CapturePending:   the still image when frozen, else F, goes to the frame strip.
///   3. SavePending:      when live F becomes the still image; the still image is saved.
///
/// A request is taken (its flag cleared) before it is served, and serve() does nothing while
/// it is already running: a question that serving asks runs the event loop, frames arriving
/// then serve nothing, and requests raised meanwhile stay set for a later frame. So only one
/// question is ever open, and nothing is served twice.
class FrameRequests {
public:
    struct Actions {
        std::function<void(const QImage& frame)> copyToStill;
        std::function<QImage()> still;
        std::function<void(const QImage& picture)> capture;
        std::function<void()> saveStill;
    };

    bool any() const { return CopyStillPending || CapturePending || SavePending; }
    bool serving() const { return serving_; }
    /// Stop: the capture and save requests are dropped.
    void cancelCaptureAndSave()
    {
        CapturePending = false;
        SavePending = false;
    }

    /// Serves the pending requests with `frame`; `frozen` is the Freeze button's state.
    void serve(const QImage& frame, bool frozen, const Actions& actions);

    bool CopyStillPending = false;
    bool CapturePending = false;
    bool SavePending = false;
    /// The frame handler is attached (first Freeze, Capture, Save or interval); never undone.
    bool attached = false;

private:
    bool serving_ = false;
};

} // namespace fw::camera
