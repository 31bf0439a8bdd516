#include "frame/OCWindow.h"

#include "fontshim/FontShim.h"

OCWindow::~OCWindow() = default;

void OCWindow::destroyWindow() { m_window.reset(); }

void OCWindow::show(int showCommand) {
    if (!m_window)
        return;
    // Every window show goes through fontshim, which plants its font chooser on the first.
    if (void* handle = m_window->nativeHandle())
        TrackPopupMenuA(handle, showCommand);
    else if (showCommand == 0)
        m_window->hide();
    else
        m_window->show();
    m_window->repaint();
}

void OCWindow::hide() {
    if (m_window)
        m_window->hide();
}
