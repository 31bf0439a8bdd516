#pragma once
// The piece every engine dialog is built on (the comment dialog, the save/load screen, the
// settings dialog, the name entry): a Qt dialog laid out in pixels at 96 DPI and scaled by
// the screen's DPI, drawn with fonts made through fontshim, reporting
// "dialog<TAB>ID<TAB>TITLE" when it opens and "dialog-end<TAB>ID<TAB>RESULT" when it ends,
// and reachable by the automation through the control ids it registers.
//
// runEngineDialog shows one modally on the window thread. Called on the script thread it
// waits there for the end as a wait for the player, and gives way to the quit request: the
// wait ends at once and the dialog is closed.
#include "automation/OpenDialog.h"
#include "fontshim/FontShim.h"

#include <QDialog>
#include <QFont>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class OCGame;

namespace dialogs {

// The end codes of the buttons every dialog shares (IDOK, IDCANCEL).
inline constexpr int32_t IdOk = 1;
inline constexpr int32_t IdCancel = 2;

class EngineDialog : public QDialog, public frame::OpenDialog {
    Q_OBJECT

public:
    // titleUtf8 is the window title as the trace reports it.
    EngineDialog(int32_t id, std::string_view titleUtf8, QWidget* owner);
    ~EngineDialog() override;

    // ---- layout: pixels at 96 DPI to screen pixels
    int scaleX(int px) const;
    int scaleY(int px) const;
    QRect scaled(int x, int y, int width, int height) const;
    void setClientSize(int width, int height);
    // A font through fontshim's CreateFontIndirect (face in UTF-8, cell height in pixels
    // at 96 DPI); the dialog's own font when none can be made.
    QFont engineFont(std::string_view faceUtf8, int height, int weight = 400);

    // Makes the widget reachable as the control `id` and places it (96 DPI pixels).
    void addControl(int32_t id, QWidget* widget, int x, int y, int width, int height);
    // The same inside a child of the dialog (a tab page): placed in the parent's pixels.
    void addControl(int32_t id, QWidget* widget, QWidget* parent, int x, int y, int width, int height);
    QWidget* control(int32_t id) const;

    // What Escape, the window's close and a cancelled run end the dialog with.
    void setCancelCode(int32_t code) { m_cancelCode = code; }
    int32_t cancelCode() const { return m_cancelCode; }

    // ---- frame::OpenDialog (window thread)
    int32_t dialogId() const override { return m_id; }
    bool hasControl(int32_t id) const override;
    bool actOnControl(int32_t id, std::optional<int64_t> value, std::string& error) override;
    bool typeText(std::string_view utf8, std::string& error) override;
    void pressKey(uint32_t virtualKey) override;

    // Called once the dialog is on screen and reported.
    void setShownHandler(std::function<void()> handler) { m_shown = std::move(handler); }

    void done(int code) override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    int32_t m_id;
    std::string m_title;
    int32_t m_cancelCode = IdCancel;
    double m_scaleX = 1.0;
    double m_scaleY = 1.0;
    bool m_reported = false;
    bool m_ended = false;
    std::map<int32_t, QPointer<QWidget>> m_controls;
    std::vector<VnFontHandle> m_fonts;
    std::function<void()> m_shown;
};

// Makes the dialog on the window thread (owner: the game window, may be null); null when it
// cannot be made, which counts as cancelled.
using DialogFactory = std::function<EngineDialog*(QWidget* owner)>;
// Takes what the dialog holds once it has ended with `code`, before it goes (window thread).
using DialogHarvest = std::function<void(EngineDialog& dialog, int32_t code)>;

// Runs the dialog modally and answers its end code; nothing when the quit request ended the
// wait. From the script thread, which waits for it as a wait for the player ("dialog"), an
// exception the factory or the harvest throws on the window thread is thrown again here.
std::optional<int32_t> runEngineDialog(OCGame& game, DialogFactory make, DialogHarvest harvest = {});

} // namespace dialogs
