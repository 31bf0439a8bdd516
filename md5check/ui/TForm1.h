#pragma once
// md5check's main window: the file page, the text page and the About page.

#include "core/Md5Digest.h"
#include "core/TextCodePage.h"

#include <QMainWindow>
#include <QTimer>

#include <optional>

class BusyPicture;
class QActionGroup;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTextBrowser;
class TrunThread;

class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    // codePage: the text page's code page for this run (from the command line); without it
    // the one last chosen in the menu, or the locale's character set.
    explicit TForm1(std::optional<TextCodePage> codePage = std::nullopt,
                    QWidget* parent = nullptr);
    ~TForm1() override;

    // What the browse button and a drop do with a chosen file.
    void selectFile(const QString& path);
    QString selectedFile() const { return m_selectedFile; }
    const TextCodePage& codePage() const { return m_codePage; }
    QString statusText() const;

    static constexpr const char* kWebAddress = "https://md5check.example.org/";
    static constexpr const char* kMailAddress = "md5check@example.org";

signals:
    // The file digest ended (with a result or an error) and the form is idle again.
    void fileDigestDone();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QWidget* buildFilePage();
    QWidget* buildTextPage();
    QWidget* buildAboutPage();
    void buildMenu(std::optional<TextCodePage> fromCommandLine);
    void setCodePage(const TextCodePage& codePage, bool remember);

    void browse();
    void runFile();
    void onFileDigestDone();
    void runText();
    void fillAbout();
    void setStatus(const QString& text);
    void showMessage(const QString& text);

    QTabWidget* m_pages = nullptr;
    QLineEdit* m_pathBox = nullptr;
    QPushButton* m_runButton = nullptr;
    BusyPicture* m_busy = nullptr;
    QLabel* m_seconds = nullptr;
    QLabel* m_progress = nullptr;
    QLineEdit* m_resultBox = nullptr;
    QLineEdit* m_expectedBox = nullptr;
    QPlainTextEdit* m_textBox = nullptr;
    QLineEdit* m_textResult = nullptr;
    QTextBrowser* m_about = nullptr;
    QLabel* m_status = nullptr;
    QActionGroup* m_codePageGroup = nullptr;
    QTimer m_timer;

    QString m_selectedFile;
    TextCodePage m_codePage;
    TMd5Digest m_md5;
    TrunThread* m_worker = nullptr; // a child of the form while it runs
};
