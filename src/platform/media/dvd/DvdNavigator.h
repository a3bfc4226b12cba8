#pragma once

#include "platform/media/player/MediaTime.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace fw::media {

/// Sector size of DVD-Video: every block the navigator hands out is one MPEG program-stream pack.
inline constexpr int kDvdBlockSize = 2048;

/// What the navigator's next block was, in the terms the player acts on.
enum class DvdEvent {
    Data,        ///< a program-stream pack in the block (also the navigation packs)
    Still,       ///< hold the picture: `stillSeconds` (255: until a button is activated)
    Wait,        ///< drain the decoders, then call skipWait()
    Hop,         ///< non-seamless jump: drop what the decoders hold
    TitleSetChange, ///< another title set or domain: picture size and aspect may change
    Stop,        ///< the disc's program ended
    Error,       ///< reading failed; lastError() says why
};

/// One menu button's rectangle in the disc picture (coded pixels), 1-based number.
struct DvdButton {
    int number = 0;
    QRect rect;
};

/// How the highlighted button is drawn: its rectangle and, for each of the subpicture's four
/// pixel codes, a colour-table index and an opacity (0 to 15).
struct DvdHighlight {
    int button = 0; ///< 0: none
    QRect rect;
    std::array<int, 4> colour{};
    std::array<int, 4> alpha{};
};

/// libdvdnav with libdvdread: opens a disc folder or image, hands out its blocks in playing order
/// with the navigation events translated, and carries out menu commands. Not thread-safe: the
/// player serialises every call. Messages the libraries log are kept (never printed), so a
/// failure can say why.
class DvdNavigator {
public:
    DvdNavigator();
    ~DvdNavigator();
    DvdNavigator(const DvdNavigator&) = delete;
    DvdNavigator& operator=(const DvdNavigator&) = delete;

    /// `path`: a VIDEO_TS folder, the folder holding one, an IFO file inside it, or an image
    /// file. False with lastError() naming the disc and the reason.
    bool open(const QString& path);
    void close();
    bool isOpen() const;
    QString lastError() const { return error_; }
    /// The disc as the user named it (for messages).
    QString discName() const { return discName_; }

    /// Reads the next block into `block` (kDvdBlockSize bytes) and says what it was. Navigation
    /// state (buttons, colour table, streams) is updated on the way.
    DvdEvent next(std::uint8_t* block);
    /// Seconds of the still just reported (255: endless).
    int stillSeconds() const { return still_; }
    void skipStill();
    void skipWait();

    /// Start of the current navigation pack's video unit and its end, in 90 kHz ticks; false
    /// when the last block was not a navigation pack.
    bool navTimes(std::uint32_t& start, std::uint32_t& end) const;

    /// Colour table of the current program chain: 16 entries of 0x00YYCrCb.
    const std::array<std::uint32_t, 16>& colourTable() const { return clut_; }
    /// Physical subpicture and audio stream numbers to play (-1: none).
    int subpictureStream() const { return spuStream_; }
    int audioStream() const { return audioStream_; }
    bool inMenu() const;
    /// The picture's aspect: 0 for 4:3, 3 for 16:9.
    int aspect() const;

    /// Buttons of the current menu page (empty outside menus).
    std::vector<DvdButton> buttons() const;
    /// The button whose rectangle holds p (coded pixels), or 0.
    int buttonAt(QPoint p) const;
    DvdHighlight highlight() const;

    // Commands; false when the disc refuses (no button there, no such menu).
    bool selectAt(QPoint p);
    bool activateAt(QPoint p);
    bool activate();
    bool move(int dx, int dy); ///< arrow keys: one of dx, dy is -1 or 1
    bool titleMenu();
    bool rootMenu();
    bool playTitle(int title);
    int titleCount() const;
    /// Length of a title from its program chain's playing time; 0 when unknown.
    MediaTime titleDuration(int title) const;
    /// Number of the title now playing (0 in menus).
    int currentTitle() const;

private:
    friend struct DvdNavigatorLog;
    void fail(const QString& why);
    /// The last error the libraries logged, if any.
    QString loggedError() const;

    struct Impl;
    std::unique_ptr<Impl> d;
    QString error_;
    QString discName_;
    QStringList messages_; ///< what the libraries logged, newest last (bounded)
    std::array<std::uint32_t, 16> clut_{};
    int spuStream_ = 0;
    int audioStream_ = 0;
    int still_ = 0;
    bool navValid_ = false;
};

} // namespace fw::media
