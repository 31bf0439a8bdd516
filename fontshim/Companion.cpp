#include "Companion.h"

#include "Shim.h"
#include "platform/CodePage.h"
#include "platform/Font.h"
#include "platform/qt/CommandEvent.h"

#include <QApplication>
#include <QDialog>
#include <QFontDialog>

namespace fontshim {

namespace {

// The settings dialog the engine opens on command 40013.
const QString kSettingsTitle = QString::fromUtf8("设定");
constexpr int kTickMs = 5;
// A settings dialog that has not appeared after this long never will: stop looking, or a
// later one the player opens would be cancelled.
constexpr int kGiveUpTicks = 10000 / kTickMs;

} // namespace

CommandLabel::CommandLabel(QWidget* parent, std::function<void(uint16_t)> feedback)
    : QLabel(QString::fromUtf8("标签1"), parent), m_feedback(std::move(feedback)) {
    setObjectName(QString::fromUtf8("标签1"));
}

bool CommandLabel::event(QEvent* event) {
    if (event->type() == platform::CommandEvent::type()) {
        m_feedback(static_cast<platform::CommandEvent*>(event)->id());
        return true;
    }
    return QLabel::event(event);
}

Companion::Companion(QWidget* gameWindow, std::function<void()> uninstall)
    : QWidget(gameWindow), m_gameWindow(gameWindow), m_uninstall(std::move(uninstall)) {
    setObjectName(QStringLiteral("companion"));
    setWindowTitle(QStringLiteral("123"));
    setGeometry(50, 50, 380, 250);
    m_label = new CommandLabel(this, [this](uint16_t command) { feedback(command); });
    m_timer = new QTimer(this);
    m_timer->setObjectName(QString::fromUtf8("时钟1"));
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setInterval(kTickMs);
    connect(m_timer, &QTimer::timeout, this, [this] { tick(); });
    // Hidden explicitly, so that showing the game window does not show it.
    hide();
}

Companion::~Companion() {
    if (m_uninstall)
        m_uninstall();
}

QFontDialog* Companion::fontChooser() {
    if (!m_fontChooser) {
        // Made on first use: building the family list takes a moment the first show of
        // the game window should not wait for.
        m_fontChooser = new QFontDialog(this);
        m_fontChooser->setObjectName(QString::fromUtf8("通用对话框1"));
        m_fontChooser->setOption(QFontDialog::DontUseNativeDialog);
        m_fontChooser->setWindowTitle(QString::fromUtf8("字体"));
    }
    // The current face at size 18. Aliases ("宋体") are shown as the family they stand for.
    const std::string face = platform::toUtf8(currentFace(), platform::ansiCodePage());
    std::string family = platform::resolvedFamily(face, replacementCharset());
    if (family.empty())
        family = face;
    QFont preset(QString::fromStdString(family));
    preset.setPointSize(18);
    m_fontChooser->setCurrentFont(preset);
    return m_fontChooser;
}

void Companion::feedback(uint16_t command) {
    if (command != CommandChooseFont)
        return;
    QFontDialog* chooser = fontChooser();
    if (chooser->isVisible() || chooser->exec() != QDialog::Accepted)
        return;
    const std::string family = chooser->selectedFont().family().toStdString();
    const int codePage = platform::ansiCodePage();
    const std::string face = platform::fromUtf8(family, codePage);
    // A family the code page cannot spell would be stored as question marks.
    if (family.empty() || platform::toUtf8(face, codePage) != family)
        return;
    chooseFace(face);
    m_ticks = 0;
    m_timer->start();
    if (m_gameWindow) {
        // The engine opens its settings dialog, which makes it create its fonts anew; the
        // timer closes the dialog as soon as it shows.
        platform::CommandEvent settings(CommandSettings, platform::CommandSource::Menu);
        QCoreApplication::sendEvent(m_gameWindow, &settings);
    }
}

void Companion::tick() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(w);
        if (dialog && dialog->isVisible() && dialog->windowTitle() == kSettingsTitle) {
            m_timer->stop();
            dialog->reject(); // IDCANCEL
            return;
        }
    }
    if (++m_ticks >= kGiveUpTicks)
        m_timer->stop();
}

} // namespace fontshim
