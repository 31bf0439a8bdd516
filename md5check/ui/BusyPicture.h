#pragma once
// The busy picture: a ring of dots with a bright head that turns while the digest runs.
// Drawn by our own code, animated only while shown.

#include <QBasicTimer>
#include <QWidget>

class BusyPicture : public QWidget {
public:
    explicit BusyPicture(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {24, 24}; }
    int frame() const { return m_frame; }

    static constexpr int kDots = 12;
    static constexpr int kFrameMs = 80;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    QBasicTimer m_timer;
    int m_frame = 0;
};
