#include "dialogs/SaveLoadScreen.h"

#include "automation/PlayerWait.h"
#include "base/OCException.h"
#include "dialogs/CommentDialog.h"
#include "dialogs/EngineDialog.h"
#include "frame/OCGame.h"
#include "graphics/Picture.h"
#include "platform/CodePage.h"
#include "platform/DataFiles.h"
#include "platform/MessageBox.h"
#include "resource/ResourceStream.h"
#include "resource/image/PictureLoader.h"
#include "runtime/PersistentData.h"

#include <QAbstractButton>
#include <QEventLoop>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <exception>
#include <optional>

namespace dialogs {

// ---------------------------------------------------------------- rows from the save folder

namespace {

// The longest prefix of at most `limit` bytes that ends between characters.
std::string_view clipBytes(std::string_view text, size_t limit) {
    size_t end = 0;
    while (end < text.size()) {
        const size_t next = end + std::max<size_t>(1, platform::charLength(text, end));
        if (next > limit)
            break;
        end = next;
    }
    return text.substr(0, end);
}

std::string slotFileName(const char* pattern, int32_t slot) {
    char name[32];
    std::snprintf(name, sizeof name, pattern, slot);
    return name;
}

// The thumbnail's pixels as a row keeps them: the picture's top-left 80 x 60 (black where
// it is smaller), 3 bytes a pixel, top down.
std::vector<uint8_t> thumbnailPixels(const graphics::Picture& picture) {
    std::vector<uint8_t> out(static_cast<size_t>(ThumbnailWidth) * ThumbnailHeight * 3, 0);
    if (picture.empty())
        return out;
    const int bits = picture.bits();
    const int32_t width = std::min(picture.width(), ThumbnailWidth);
    const int32_t height = std::min(picture.height(), ThumbnailHeight);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* to = out.data() + static_cast<size_t>(y) * ThumbnailWidth * 3;
        for (int32_t x = 0; x < width; ++x, to += 3) {
            const uint8_t* from = picture.pixel(x, y);
            if (bits == 24 || bits == 32) {
                to[0] = from[0];
                to[1] = from[1];
                to[2] = from[2];
            } else if (bits == 8 && picture.palette()) {
                const graphics::RgbQuad& c = picture.palette()[*from];
                to[0] = c.blue;
                to[1] = c.green;
                to[2] = c.red;
            }
        }
    }
    return out;
}

} // namespace

ScanString cutSlotComment(std::string_view comment) {
    if (comment.size() < 37)
        return ScanString(comment);
    // Never half a double-byte character before the dots.
    ScanString cut(clipBytes(comment, 32));
    cut += "...";
    return cut;
}

int32_t firstShownSlot(int32_t lastHandSavedSlot) {
    if (lastHandSavedSlot < 0 || lastHandSavedSlot == 99)
        return 0;
    return std::min(lastHandSavedSlot, LastFirstSlot);
}

SlotRow readSlotRow(const std::string& saveFolder, int32_t slot,
                    const std::function<ScanString(std::span<const uint8_t>)>& dateLine) {
    SlotRow row;
    row.date = EmptySlotDate;
    const std::string thumbnailPath = runtime::saveFilePath(saveFolder, slotFileName("save%02d", slot));
    struct stat info {};
    std::vector<uint8_t> bytes;
    if (::stat(thumbnailPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        !platform::readWholeFile(thumbnailPath, bytes))
        return row;
    row.exists = true;

    graphics::Picture picture;
    try {
        resource::ResourceStream stream;
        stream.openMemory(std::move(bytes), thumbnailPath);
        resource::image::decodePlainPicture(stream, picture, false);
    } catch (const OCException&) {
        // A damaged thumbnail still names a saved slot: it shows black.
        picture.release();
    }
    row.thumbnail = thumbnailPixels(picture);

    std::tm local{};
    const time_t modified = info.st_mtime;
    if (localtime_r(&modified, &local)) {
        row.date = ScanString::format("%04d/%02d/%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                                      local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    }

    std::vector<uint8_t> text;
    if (platform::readWholeFile(runtime::saveFilePath(saveFolder, slotFileName("comm%02d.txt", slot)), text))
        row.comment = cutSlotComment(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
    std::vector<uint8_t> state;
    if (dateLine && platform::readWholeFile(runtime::saveFilePath(saveFolder, slotFileName("save%02d.dat", slot)), state)) {
        try {
            row.dateLine = dateLine(state);
        } catch (const OCException&) {
            // A damaged save file shows no date line; loading it reports the damage.
        }
    }
    return row;
}

// ---------------------------------------------------------------- the dialog

namespace {

// The layout in pixels at 96 DPI; colours are 0x00BBGGRR.
constexpr int kClientWidth = 476;
constexpr int kClientHeight = 444;
constexpr int kHeaderLeft = 30, kHeaderTop = 10, kHeaderRight = 446, kHeaderBottom = 38;
constexpr int kHeadingX = 140, kHeadingY = 17;
constexpr int kRowX = 30, kRowY = 44, kRowWidth = 400, kRowHeight = 66;
constexpr int kScrollX = 430, kScrollY = 44, kScrollWidth = 16, kScrollHeight = 330;
constexpr int kCloseRight = 446, kCloseY = 384, kCloseWidth = 100, kCloseHeight = 20;
constexpr uint32_t kBackground = 0x666600;
constexpr uint32_t kHeaderBar = 0x999814;
constexpr int kWheelNotch = 120;
constexpr int kSavedPauseMs = 500;
constexpr size_t kShownBytes = 36;
constexpr int kDateIndent = 52;   // from the text origin to the date and the comment
constexpr int kCommentDown = 14;  // from the text origin to the comment
constexpr int kDateLineIndent = 2, kDateLineDown = 32;

QColor colourOf(uint32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

QString engineText(std::string_view bytes) { return QString::fromStdString(platform::toUtf8(bytes)); }

// The system colours the rows and the header edge are drawn with.
QColor buttonShadow(const QWidget& w) { return w.palette().color(QPalette::Active, QPalette::Dark); }
QColor greyText(const QWidget& w) { return w.palette().color(QPalette::Disabled, QPalette::WindowText); }

class SaveLoadDialog;

// One row: an owner-drawn button showing the slot it holds.
class SlotButton : public QAbstractButton {
public:
    explicit SlotButton(SaveLoadDialog& dialog) : m_dialog(dialog) {
        setFocusPolicy(Qt::StrongFocus);
    }

    void display(int32_t slot, SlotRow row, bool saveMode);
    int32_t slot() const { return m_slot; }
    bool exists() const { return m_content.exists; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SaveLoadDialog& m_dialog;
    int32_t m_slot = 0;
    SlotRow m_content;
    QImage m_thumbnail;
};

class SaveLoadDialog : public EngineDialog {
public:
    SaveLoadDialog(OCGame& game, const SaveLoadScreenJob& job, QWidget* owner)
        : EngineDialog(SaveLoadScreenId, job.saveMode ? "Save" : "Load", owner), m_game(game), m_job(job) {
        setCancelCode(-1);
        setClientSize(kClientWidth, kClientHeight);
        m_headingFont = engineFont("ＭＳ Ｐゴシック", 12);
        m_numberFont = engineFont("System", 24);
        // "System" is a narrow face where it exists; the face it resolves to here may be wider,
        // and the number must end where the date begins.
        const int numberRoom = scaleX(kDateIndent);
        while (m_numberFont.pixelSize() > 8 &&
               QFontMetrics(m_numberFont).horizontalAdvance(QStringLiteral("No.00 ")) > numberRoom)
            m_numberFont.setPixelSize(m_numberFont.pixelSize() - 1);
        m_smallFont = engineFont("ＭＳ ゴシック", 12);
        m_lineFont = engineFont("ＭＳ ゴシック", 16);

        for (int r = 0; r < SlotRows; ++r) {
            auto* button = new SlotButton(*this);
            addControl(FirstRowId + r, button, kRowX, kRowY + kRowHeight * r, kRowWidth, kRowHeight);
            m_rows[r] = button;
            // The choice runs from the event loop, not inside the click: it may ask, show the
            // comment dialog and pause, and whoever clicked (the automation too) goes on.
            QObject::connect(button, &QAbstractButton::clicked, this, [this, r] {
                QMetaObject::invokeMethod(this, [this, r] { choose(r); }, Qt::QueuedConnection);
            });
        }
        m_scroll = new QScrollBar(Qt::Vertical);
        m_scroll->setRange(0, LastFirstSlot);
        m_scroll->setSingleStep(1);
        m_scroll->setPageStep(SlotRows);
        addControl(SlotScrollBarId, m_scroll, kScrollX, kScrollY, kScrollWidth, kScrollHeight);
        // The wheel moves one row at a time, over the scroll bar as over the rest.
        m_scroll->installEventFilter(this);

        const int32_t first = firstShownSlot(job.lastHandSavedSlot);
        m_scroll->setValue(first);
        fillRows(first);
        QObject::connect(m_scroll, &QScrollBar::valueChanged, this, [this](int value) { fillRows(value); });

        auto* close = new QPushButton(QString::fromUtf8("关闭"));
        close->setAutoDefault(false);
        addControl(IdOk, close, kCloseRight - kCloseWidth, kCloseY, kCloseWidth, kCloseHeight);
        QObject::connect(close, &QPushButton::clicked, this, [this] { done(-1); });
    }

    bool saveMode() const { return m_job.saveMode; }
    const QFont& numberFont() const { return m_numberFont; }
    const QFont& smallFont() const { return m_smallFont; }
    const QFont& lineFont() const { return m_lineFont; }

    // What the job threw, for the caller.
    std::exception_ptr error() const { return m_error; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), colourOf(kBackground));
        const QRect bar(QPoint(scaleX(kHeaderLeft), scaleY(kHeaderTop)),
                        QPoint(scaleX(kHeaderRight) - 1, scaleY(kHeaderBottom) - 1));
        p.fillRect(bar, colourOf(kHeaderBar));
        // The sunken edge: a 2-pixel shadow on the upper left, white on the lower right.
        const int edge = std::max(1, scaleY(2));
        p.fillRect(QRect(bar.left(), bar.top(), bar.width(), edge), buttonShadow(*this));
        p.fillRect(QRect(bar.left(), bar.top(), edge, bar.height()), buttonShadow(*this));
        p.setPen(Qt::white);
        p.drawLine(bar.left(), bar.bottom(), bar.right(), bar.bottom());
        p.drawLine(bar.right(), bar.top(), bar.right(), bar.bottom());
        p.setFont(m_headingFont);
        p.drawText(QRect(scaleX(kHeadingX), scaleY(kHeadingY), bar.right() - scaleX(kHeadingX), bar.bottom()),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                   QString::fromUtf8(m_job.saveMode ? "请选择存放SAVE的位置" : "请选择所要继续的游戏进度"));
    }

    void wheelEvent(QWheelEvent* event) override {
        wheel(event->angleDelta().y());
        event->accept();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_scroll && event->type() == QEvent::Wheel) {
            wheel(static_cast<QWheelEvent*>(event)->angleDelta().y());
            return true;
        }
        return EngineDialog::eventFilter(watched, event);
    }

private:
    void fillRows(int32_t first) {
        for (int r = 0; r < SlotRows; ++r)
            fillRow(*m_rows[r], first + r);
    }

    // What the job's row throws ends the screen and goes to the caller, as a failing save.
    void fillRow(SlotButton& button, int32_t slot) {
        SlotRow row;
        row.date = EmptySlotDate;
        if (m_job.row && !quitting()) {
            try {
                row = m_job.row(slot);
            } catch (...) {
                fail(std::current_exception());
            }
        }
        button.display(slot, std::move(row), m_job.saveMode);
    }

    void fail(std::exception_ptr error) {
        if (!m_error)
            m_error = error;
        // Ended from the event loop: the constructor may be what failed.
        QMetaObject::invokeMethod(this, [this] { done(-1); }, Qt::QueuedConnection);
    }

    // After the quit request the caller may be gone: the job is not called any more.
    bool quitting() const { return m_game.quitEvent.isSet(); }

    // A notch toward the player shows the next slots, one away the slots before.
    void wheel(int delta) {
        m_scroll->setFocus(Qt::MouseFocusReason);
        m_wheel += delta;
        while (m_wheel <= -kWheelNotch) {
            m_wheel += kWheelNotch;
            m_scroll->setValue(m_scroll->value() + 1);
        }
        while (m_wheel >= kWheelNotch) {
            m_wheel -= kWheelNotch;
            m_scroll->setValue(m_scroll->value() - 1);
        }
    }

    void choose(int r) {
        if (m_busy)
            return;
        SlotButton& button = *m_rows[r];
        const int32_t slot = button.slot();
        if (!m_job.saveMode) {
            if (button.exists())
                done(slot);
            return;
        }
        m_busy = true;
        const bool saved = saveInto(slot, button);
        m_busy = false;
        if (saved)
            done(-1);
    }

    // Asks what must be asked, saves and shows the new entry; false when the player
    // declined (the screen stays open).
    bool saveInto(int32_t slot, SlotButton& button) {
        if (button.exists() &&
            platform::messageBoxUtf8("已经在所选位置存在了SAVE，是否覆盖掉？", "文件覆盖确认", platform::mb::YesNo) !=
                platform::Answer::Yes)
            return false;
        // A close or the quit request while the question was up ends the screen unsaved.
        if (!isVisible())
            return false;
        ScanString comment = m_job.comment;
        if (comment.empty() && m_job.defaultComment)
            comment = m_job.defaultComment();
        if (m_job.editComment) {
            std::optional<ScanString> edited = editComment(m_game, comment);
            if (!edited || !isVisible())
                return false;
            comment = std::move(*edited);
        }
        if (quitting())
            return false;
        try {
            if (m_job.save)
                m_job.save(slot, comment);
        } catch (...) {
            fail(std::current_exception());
            return false;
        }
        fillRow(button, slot);
        if (m_error)
            return false;
        button.repaint();
        // Let the player see the new entry; the screen keeps drawing meanwhile, but takes
        // no second choice, and a close or the quit request ends the pause.
        // The automation waits with the player: its next act comes once the screen is gone.
        PlayerWaitHold hold(m_game.playerWaits);
        QPointer<SaveLoadDialog> self(this);
        QEventLoop pause;
        QTimer::singleShot(kSavedPauseMs, &pause, &QEventLoop::quit);
        QObject::connect(this, &QDialog::finished, &pause, &QEventLoop::quit);
        pause.exec(QEventLoop::ExcludeUserInputEvents);
        return self && isVisible();
    }

    OCGame& m_game;
    const SaveLoadScreenJob m_job; // its own copy: see runSaveLoadScreen
    std::array<SlotButton*, SlotRows> m_rows{};
    QScrollBar* m_scroll = nullptr;
    QFont m_headingFont, m_numberFont, m_smallFont, m_lineFont;
    int m_wheel = 0;
    bool m_busy = false;
    std::exception_ptr m_error;
};

void SlotButton::display(int32_t slot, SlotRow row, bool saveMode) {
    m_slot = slot;
    m_content = std::move(row);
    m_thumbnail = QImage();
    const size_t pixels = static_cast<size_t>(ThumbnailWidth) * ThumbnailHeight * 3;
    if (m_content.exists && m_content.thumbnail.size() >= pixels)
        m_thumbnail = QImage(m_content.thumbnail.data(), ThumbnailWidth, ThumbnailHeight, ThumbnailWidth * 3,
                             QImage::Format_BGR888)
                          .copy();
    setEnabled(saveMode || m_content.exists);
    setAccessibleName(QString::asprintf("No.%02d", slot + 1));
    update();
}

void SlotButton::paintEvent(QPaintEvent*) {
    // Pressed, focused or neither: background, text colour, text origin and the offset of
    // the thumbnail.
    QColor background = Qt::white;
    QColor ink = buttonShadow(*this);
    int originX = 94, originY = 8, edge = 3;
    if (isDown()) {
        background = buttonShadow(*this);
        ink = Qt::white;
        originX = 95;
        originY = 9;
        edge = 2;
    } else if (hasFocus()) {
        background = greyText(*this);
        ink = Qt::black;
    }
    const EngineDialog& d = m_dialog;
    QPainter p(this);
    p.fillRect(rect(), background);
    p.setPen(ink);
    p.drawRect(rect().adjusted(0, 0, -1, -1));

    const int x = d.scaleX(originX), y = d.scaleY(originY);
    const int right = width() - d.scaleX(2);
    auto text = [&](const QFont& font, int atX, int atY, const QString& s) {
        p.setFont(font);
        p.drawText(QRect(atX, atY, std::max(0, right - atX), height() - atY), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                   s);
    };
    text(m_dialog.numberFont(), x, y, QString::asprintf("No.%02d ", m_slot + 1));
    text(m_dialog.smallFont(), x + d.scaleX(kDateIndent), y, engineText(m_content.date.view()));
    if (!m_content.comment.empty())
        text(m_dialog.smallFont(), x + d.scaleX(kDateIndent), y + d.scaleY(kCommentDown),
             engineText(clipBytes(m_content.comment.view(), kShownBytes)));
    if (!m_content.dateLine.empty())
        text(m_dialog.lineFont(), x + d.scaleX(kDateLineIndent), y + d.scaleY(kDateLineDown),
             engineText(clipBytes(m_content.dateLine.view(), kShownBytes)));

    const QRect picture(d.scaleX(edge), d.scaleY(edge), d.scaleX(ThumbnailWidth), d.scaleY(ThumbnailHeight));
    p.drawRect(picture.adjusted(-1, -1, 0, 0));
    if (!m_thumbnail.isNull())
        p.drawImage(picture, m_thumbnail);
}

} // namespace

int32_t runSaveLoadScreen(OCGame& game, const SaveLoadScreenJob& job) {
    int32_t chosen = -1;
    const std::optional<int32_t> code = runEngineDialog(
        game, [&game, &job](QWidget* owner) -> EngineDialog* { return new SaveLoadDialog(game, job, owner); },
        [&chosen](EngineDialog& dialog, int32_t end) {
            auto& screen = static_cast<SaveLoadDialog&>(dialog);
            if (screen.error())
                std::rethrow_exception(screen.error());
            if (!screen.saveMode() && end >= 0 && end < PlayerSlots)
                chosen = end;
        });
    if (!code)
        return -1;
    return chosen;
}

} // namespace dialogs
