/*
 * Plays a DVD-Video folder, IFO file or disc image through libdvdnav, one block at a time. open()
 * finds the folder or image that libdvdread accepts, then opens it with a log callback that keeps
 * the newest messages, so that failures can name a cause. next() turns libdvdnav events into
 * DvdEvent values; it swallows palette, subpicture and audio stream changes, recording them in
 * members. Menu queries and button actions read the current navigation packet's PCI. navValid_ is
 * cleared on every next() call and set only by a navigation packet, so navTimes() succeeds only
 * right after next() returned Data for such a packet. Errors are written into error_ by fail(),
 * with the disc's name.
 */
#include "DvdNavigator.h"

#include <QDir>
#include <QFileInfo>

#include <dvdnav/dvdnav.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fw::media {

namespace {

/// Messages kept from the libraries' log; enough to name the cause of a failure.
constexpr int kMaxMessages = 40;

/// The folder that holds VIDEO_TS.IFO (in any letter case) inside `dir`, or empty.
bool holdsVideoTsIfo(const QDir& dir)
{
    // Any .ifo file is listed, then the names are compared ignoring letter case, so video_ts.ifo
    // counts as well.
    const QStringList found = dir.entryList({QStringLiteral("*.ifo")}, QDir::Files | QDir::Readable);
    for (const QString& name : found)
        if (name.compare(QLatin1String("VIDEO_TS.IFO"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

/// True when a program-stream pack carries a PES packet whose scrambling bits are set, as the
/// packs of a CSS-encrypted disc read without a decryption library are.
bool scrambled(const std::uint8_t* b)
{
    // The block must start with a program-stream pack header (start code 00 00 01 BA).
    if (b[0] != 0 || b[1] != 0 || b[2] != 1 || b[3] != 0xBA)
        return false;
    // The pack header is 14 bytes plus the stuffing count held in the low three bits of byte 13;
    // with a count of 2, the PES packet starts at 16. The bound keeps the read of b[pes + 6]
    // inside the block.
    const int pes = 14 + (b[13] & 7);
    if (pes + 7 > kDvdBlockSize || b[pes] != 0 || b[pes + 1] != 0 || b[pes + 2] != 1)
        return false;
    const int id = b[pes + 3];
    // Only private stream 1 and the MPEG audio and video stream ids are checked, because other
    // packets carry no scrambled payload to report.
    const bool media = id == 0xBD || (id >= 0xC0 && id <= 0xEF);
    const std::uint8_t flags = b[pes + 6];
    // The top two bits "10" mark an MPEG-2 PES header, and the two bits under them are the PES
    // scrambling control; any nonzero value means scrambled.
    return media && (flags & 0xC0) == 0x80 && (flags & 0x30) != 0;
}

} // namespace

struct DvdNavigatorLog {
    // libdvdnav passes back the `this` pointer given to dvdnav_open2. Text longer than the buffer
    // is cut off, errors get an "E:" prefix for loggedError(), and the oldest lines are dropped
    // beyond kMaxMessages.
    static void log(void* self, dvdnav_logger_level_t level, const char* format, va_list args)
    {
        auto* nav = static_cast<DvdNavigator*>(self);
        char text[512];
        std::vsnprintf(text, sizeof text, format, args);
        QString line = QString::fromLocal8Bit(text).trimmed();
        if (level == DVDNAV_LOGGER_LEVEL_ERROR)
            line.prepend(QStringLiteral("E:"));
        nav->messages_.append(line);
        while (nav->messages_.size() > kMaxMessages)
            nav->messages_.removeFirst();
    }
};

struct DvdNavigator::Impl {
    dvdnav_t* nav = nullptr;
    pci_t* pci() const { return nav ? dvdnav_get_current_nav_pci(nav) : nullptr; }
    bool haveButtons() const
    {
        const pci_t* p = pci();
        // Buttons exist only when the PCI's highlight status bits are nonzero and the button
        // count, the low six bits of btn_ns, is above zero; the result is false with no disc or no
        // PCI.
        return p && (p->hli.hl_gi.hli_ss & 3) != 0 && (p->hli.hl_gi.btn_ns & 0x3f) > 0;
    }
};

DvdNavigator::DvdNavigator() : d(std::make_unique<Impl>()) {}

DvdNavigator::~DvdNavigator() { close(); }

void DvdNavigator::fail(const QString& why)
{
    // Gives, for example, Cannot play the DVD "/media/disc": it holds no titles.
    error_ = QStringLiteral("Cannot play the DVD \"%1\": %2.").arg(discName_, why);
}

QString DvdNavigator::loggedError() const
{
    // The newest error line wins, without its prefix; the result is empty when no error was
    // logged.
    for (auto it = messages_.crbegin(); it != messages_.crend(); ++it)
        if (it->startsWith(QLatin1String("E:")))
            return it->mid(2).trimmed();
    return {};
}

bool DvdNavigator::open(const QString& path)
{
    close();
    error_.clear();
    // Messages from an earlier disc are cleared, so they cannot be blamed for this one's failure.
    messages_.clear();
    discName_ = QDir::toNativeSeparators(path);
    const QFileInfo info(path);
    if (!info.exists()) {
        fail(QStringLiteral("it does not exist"));
        return false;
    }
    // libdvdread opens a disc folder (or its VIDEO_TS folder) or an image file, never an IFO.
    QString target = info.absoluteFilePath();
    // A folder holding VIDEO_TS.IFO is opened as it is; otherwise a VIDEO_TS subfolder of any
    // letter case must hold it. An IFO file leads to its folder, and any other file must be
    // readable and at least 16 blocks long to be tried as an image.
    if (info.isDir()) {
        QDir dir(target);
        if (!holdsVideoTsIfo(dir)) {
            const QStringList sub = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
            bool found = false;
            for (const QString& name : sub)
                if (name.compare(QLatin1String("VIDEO_TS"), Qt::CaseInsensitive) == 0 && holdsVideoTsIfo(QDir(dir.filePath(name)))) {
                    target = dir.filePath(name);
                    found = true;
                }
            if (!found) {
                fail(QStringLiteral("the folder holds no DVD-Video structure (no VIDEO_TS.IFO)"));
                return false;
            }
        }
    } else if (info.suffix().compare(QLatin1String("ifo"), Qt::CaseInsensitive) == 0) {
        target = info.absolutePath();
    } else if (!info.isReadable() || info.size() < 16 * kDvdBlockSize) {
        fail(QStringLiteral("the file is not a DVD image"));
        return false;
    }

    // static, so the callback table outlives this call.
    static const dvdnav_logger_cb logger{&DvdNavigatorLog::log};
    const QByteArray local = QFile::encodeName(target);
    if (dvdnav_open2(&d->nav, this, &logger, local.constData()) != DVDNAV_STATUS_OK || !d->nav) {
        // nav is reset, so isOpen() reports false after a failed open.
        d->nav = nullptr;
        QString why = loggedError();
        fail(why.isEmpty() ? QStringLiteral("its navigation files are missing or damaged")
                           : QStringLiteral("its navigation files are missing or damaged (%1)").arg(why));
        return false;
    }
    // English is asked for the menus, the audio and the subtitles.
    dvdnav_set_readahead_flag(d->nav, 1);
    dvdnav_set_PGC_positioning_flag(d->nav, 1);
    dvdnav_menu_language_select(d->nav, const_cast<char*>("en"));
    dvdnav_audio_language_select(d->nav, const_cast<char*>("en"));
    dvdnav_spu_language_select(d->nav, const_cast<char*>("en"));
    int32_t titles = 0;
    if (dvdnav_get_number_of_titles(d->nav, &titles) != DVDNAV_STATUS_OK || titles <= 0) {
        // The logged cause is read before close(); close() leaves messages_ and error_ as they
        // are.
        const QString why = loggedError();
        close();
        fail(why.isEmpty() ? QStringLiteral("it holds no titles") : QStringLiteral("it holds no titles (%1)").arg(why));
        return false;
    }
    return true;
}

void DvdNavigator::close()
{
    if (d->nav)
        dvdnav_close(d->nav);
    d->nav = nullptr;
    navValid_ = false;
    clut_ = {};
    spuStream_ = 0;
    audioStream_ = 0;
}

bool DvdNavigator::isOpen() const { return d->nav != nullptr; }

DvdEvent DvdNavigator::next(std::uint8_t* block)
{
    if (!d->nav) {
        error_ = QStringLiteral("No disc is open.");
        return DvdEvent::Error;
    }
    // Cleared on every call, so navTimes() cannot report a packet that was read before an
    // unrelated event.
    navValid_ = false;
    while (true) {
        int32_t event = 0, length = 0;
        if (dvdnav_get_next_block(d->nav, block, &event, &length) != DVDNAV_STATUS_OK) {
            QString why = QString::fromLocal8Bit(dvdnav_err_to_string(d->nav));
            const QString logged = loggedError();
            // The last logged error is appended only when libdvdnav's own text does not already
            // contain it.
            if (!logged.isEmpty() && !why.contains(logged))
                why += QStringLiteral(" (") + logged + QLatin1Char(')');
            fail(QStringLiteral("reading failed: ") + why.trimmed());
            return DvdEvent::Error;
        }
        switch (event) {
        case DVDNAV_BLOCK_OK:
            // Blocks of any other length are skipped rather than handed on.
            if (length != kDvdBlockSize)
                continue;
            // Every data block is checked, so the first scrambled pack ends playback with an
            // explanatory error.
            if (scrambled(block)) {
                fail(QStringLiteral("the disc is encrypted (CSS), and this system has no library to decrypt it"));
                return DvdEvent::Error;
            }
            return DvdEvent::Data;
        case DVDNAV_NAV_PACKET:
            navValid_ = true;
            return DvdEvent::Data;
        case DVDNAV_STILL_FRAME:
            // The event data is written into `block`, so its length is read from there.
            still_ = reinterpret_cast<const dvdnav_still_event_t*>(block)->length;
            return DvdEvent::Still;
        case DVDNAV_WAIT:
            return DvdEvent::Wait;
        case DVDNAV_HOP_CHANNEL:
            return DvdEvent::Hop;
        case DVDNAV_VTS_CHANGE:
            return DvdEvent::TitleSetChange;
        case DVDNAV_STOP:
            return DvdEvent::Stop;
        case DVDNAV_SPU_CLUT_CHANGE:
            // The 16 palette entries are copied and the loop goes on, so callers only ever see
            // playable events.
            std::memcpy(clut_.data(), block, sizeof(std::uint32_t) * 16);
            continue;
        case DVDNAV_SPU_STREAM_CHANGE:
            // The wide-screen physical subpicture stream is the one recorded.
            spuStream_ = reinterpret_cast<const dvdnav_spu_stream_change_event_t*>(block)->physical_wide;
            continue;
        case DVDNAV_AUDIO_STREAM_CHANGE:
            audioStream_ = reinterpret_cast<const dvdnav_audio_stream_change_event_t*>(block)->physical;
            continue;
        default: // cell changes, highlights, no-ops: the state is read when needed
            continue;
        }
    }
}

void DvdNavigator::skipStill()
{
    if (d->nav)
        dvdnav_still_skip(d->nav);
}

void DvdNavigator::skipWait()
{
    if (d->nav)
        dvdnav_wait_skip(d->nav);
}

bool DvdNavigator::navTimes(std::uint32_t& start, std::uint32_t& end) const
{
    const pci_t* p = d->pci();
    if (!navValid_ || !p)
        return false;
    // The start and end presentation times of the current VOBU, as stored in the PCI.
    start = p->pci_gi.vobu_s_ptm;
    end = p->pci_gi.vobu_e_ptm;
    return true;
}

// True in the menu domains of the video manager and of a title set.
bool DvdNavigator::inMenu() const { return d->nav && (dvdnav_is_domain_vmgm(d->nav) || dvdnav_is_domain_vtsm(d->nav)); }

int DvdNavigator::aspect() const { return d->nav ? dvdnav_get_video_aspect(d->nav) : 0; }

std::vector<DvdButton> DvdNavigator::buttons() const
{
    std::vector<DvdButton> out;
    if (!d->haveButtons())
        return out;
    const pci_t* p = d->pci();
    // The count is capped at 36, the size of the btnit table. Button numbers are index + 1, so a
    // skipped inverted rectangle leaves a gap instead of renumbering the rest.
    const int count = std::min(int(p->hli.hl_gi.btn_ns & 0x3f), 36);
    for (int i = 0; i < count; ++i) {
        const btni_t& b = p->hli.btnit[i];
        if (b.x_end < b.x_start || b.y_end < b.y_start)
            continue;
        // A QRect made from two corner points includes both, so x 100 to 199 gives a width of 100.
        out.push_back({i + 1, QRect(QPoint(int(b.x_start), int(b.y_start)), QPoint(int(b.x_end), int(b.y_end)))});
    }
    return out;
}

int DvdNavigator::buttonAt(QPoint p) const
{
    // The first button containing the point wins; 0 means none does.
    for (const DvdButton& b : buttons())
        if (b.rect.contains(p))
            return b.number;
    return 0;
}

DvdHighlight DvdNavigator::highlight() const
{
    DvdHighlight h;
    if (!d->haveButtons())
        return h;
    int32_t button = 0;
    // A highlight number of 0 or less means no button is highlighted, so an empty highlight is
    // returned.
    if (dvdnav_get_current_highlight(d->nav, &button) != DVDNAV_STATUS_OK || button <= 0)
        return h;
    dvdnav_highlight_area_t area{};
    if (dvdnav_get_highlight_area(d->pci(), button, 0, &area) != DVDNAV_STATUS_OK)
        return h;
    if (area.ex < area.sx || area.ey < area.sy)
        return h;
    h.button = button;
    h.rect = QRect(QPoint(area.sx, area.sy), QPoint(area.ex, area.ey));
    // Four colour indices above four opacities: [C3 C2 C1 C0 A3 A2 A1 A0].
    for (int k = 0; k < 4; ++k) {
        // For the palette 0xABCD1234, the colours are {13, 12, 11, 10} and the alphas are {4, 3,
        // 2, 1}, entry 0 coming from the lowest nibble of each half.
        h.colour[size_t(k)] = int((area.palette >> (16 + 4 * k)) & 0xf);
        h.alpha[size_t(k)] = int((area.palette >> (4 * k)) & 0xf);
    }
    return h;
}

bool DvdNavigator::selectAt(QPoint p)
{
    // A point outside every button changes nothing and returns false.
    if (!d->haveButtons() || buttonAt(p) == 0)
        return false;
    return dvdnav_mouse_select(d->nav, d->pci(), p.x(), p.y()) == DVDNAV_STATUS_OK;
}

bool DvdNavigator::activateAt(QPoint p)
{
    // Selection and activation are sent in one call, for the button under the point.
    const int button = d->haveButtons() ? buttonAt(p) : 0;
    if (button == 0)
        return false;
    return dvdnav_button_select_and_activate(d->nav, d->pci(), button) == DVDNAV_STATUS_OK;
}

bool DvdNavigator::activate()
{
    if (!d->haveButtons())
        return false;
    return dvdnav_button_activate(d->nav, d->pci()) == DVDNAV_STATUS_OK;
}

bool DvdNavigator::move(int dx, int dy)
{
    if (!d->haveButtons())
        return false;
    pci_t* p = d->pci();
    dvdnav_status_t rc = DVDNAV_STATUS_ERR;
    // A vertical move takes priority over a horizontal one; with dx and dy both 0, nothing is sent
    // and the result is false.
    if (dy < 0)
        rc = dvdnav_upper_button_select(d->nav, p);
    else if (dy > 0)
        rc = dvdnav_lower_button_select(d->nav, p);
    else if (dx < 0)
        rc = dvdnav_left_button_select(d->nav, p);
    else if (dx > 0)
        rc = dvdnav_right_button_select(d->nav, p);
    return rc == DVDNAV_STATUS_OK;
}

bool DvdNavigator::titleMenu() { return d->nav && dvdnav_menu_call(d->nav, DVD_MENU_Title) == DVDNAV_STATUS_OK; }

bool DvdNavigator::rootMenu()
{
    // A title set without a root menu: the title menu is the nearest a user can mean.
    return d->nav && (dvdnav_menu_call(d->nav, DVD_MENU_Root) == DVDNAV_STATUS_OK || titleMenu());
}

bool DvdNavigator::playTitle(int title) { return d->nav && dvdnav_title_play(d->nav, title) == DVDNAV_STATUS_OK; }

int DvdNavigator::titleCount() const
{
    int32_t titles = 0;
    return d->nav && dvdnav_get_number_of_titles(d->nav, &titles) == DVDNAV_STATUS_OK ? titles : 0;
}

MediaTime DvdNavigator::titleDuration(int title) const
{
    if (!d->nav)
        return 0;
    uint64_t* times = nullptr;
    uint64_t duration = 0;
    const uint32_t parts = dvdnav_describe_title_chapters(d->nav, title, &times, &duration);
    std::free(times);
    // The duration comes in 90 kHz ticks, so 90000 ticks (one second) become 10,000,000. Only the
    // total is kept; the chapter times are released at once.
    return parts > 0 ? MediaTime(duration) * 1000 / 9 : 0;
}

int DvdNavigator::currentTitle() const
{
    int32_t title = 0, part = 0;
    // 0 means no disc is open or the title is unknown, for example while a menu plays.
    if (!d->nav || dvdnav_current_title_info(d->nav, &title, &part) != DVDNAV_STATUS_OK)
        return 0;
    return title;
}

} // namespace fw::media
