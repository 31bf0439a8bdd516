#pragma once
// The companion window fontshim plants in the game window on its first show: hidden,
// holding the label that receives the game window's forwarded commands, the font chooser
// and the timer that cancels the settings dialog the engine opens after a choice.
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

class QFontDialog;

namespace fontshim {

class CommandLabel : public QLabel {
public:
    CommandLabel(QWidget* parent, std::function<void(uint16_t)> feedback);

protected:
    bool event(QEvent* event) override;

private:
    std::function<void(uint16_t)> m_feedback;
};

class Companion : public QWidget {
public:
    // Made hidden, as a child of the game window. The destructor removes the hook through
    // `uninstall`.
    Companion(QWidget* gameWindow, std::function<void()> uninstall);
    ~Companion() override;

    CommandLabel* label() const { return m_label; }
    QTimer* timer() const { return m_timer; }

private:
    void feedback(uint16_t command);
    void tick();
    QFontDialog* fontChooser();

    QPointer<QWidget> m_gameWindow;
    std::function<void()> m_uninstall;
    CommandLabel* m_label;
    QTimer* m_timer;
    QFontDialog* m_fontChooser = nullptr;
    int m_ticks = 0;
};

} // namespace fontshim
