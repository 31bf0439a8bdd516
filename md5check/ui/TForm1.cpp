/*
 * Runs the main window, with pages to digest a file, digest typed text and show an about text.
 * runFile hands the path in m_selectedFile to a TrunThread, and onFileDigestDone takes the result
 * when the thread finishes, compares it with the expected digest and sets the status. Text is
 * digested directly in runText, in the code page held in m_codePage. m_worker is set while a file
 * digest is under way, and runFile and the destructor both rely on it.
 */
#include "ui/TForm1.h"

#include "core/Comparison.h"
#include "core/TextDigest.h"
#include "ui/BusyPicture.h"
#include "ui/TrunThread.h"

#include <QActionGroup>
#include <QDir>
#include <QUrl>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

// The index of the about tab; it must follow the order of the addTab calls in the constructor.
constexpr int kAboutPage = 2;
constexpr const char* kCodePageKey = "textCodePage";

QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Counts code points, not UTF-16 units: a character outside the basic plane counts as 1, where
// QString::size would give 2.
int characterCount(const QString& text) {
    return static_cast<int>(text.toUcs4().size());
}

// The label shows its caption until the box first changes, and the character count from then on.
// The label is also the connection's context, so the connection ends with it.
QLabel* lengthLabel(QLineEdit* box, const char* name) {
    auto* label = new QLabel(QStringLiteral("长度"));
    label->setObjectName(name);
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("0000")));
    QObject::connect(box, &QLineEdit::textChanged, label, [label](const QString& text) {
        label->setText(QString::number(characterCount(text)));
    });
    return label;
}

QLineEdit* digestBox(const char* name) {
    auto* box = new QLineEdit;
    box->setObjectName(name);
    box->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Room for the 32 digits of a digest and two more, measured in the fixed-width font set just
    // before.
    box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QString(34, QLatin1Char('0'))));
    return box;
}

// A caption line, then the digest box with its length label beside it.
QLineEdit* addDigestRow(QVBoxLayout* layout, const QString& caption, const char* boxName,
                        const char* lengthName) {
    layout->addWidget(new QLabel(caption));
    auto* row = new QHBoxLayout;
    QLineEdit* box = digestBox(boxName);
    row->addWidget(box, 1);
    row->addWidget(lengthLabel(box, lengthName));
    layout->addLayout(row);
    return box;
}

// What a typed path names: surrounding spaces and quotes (a pasted "path") dropped, a
// file:// address as its local file, a leading ~/ as the home folder.
QString typedPath(const QString& typed) {
    QString path = typed.trimmed();
    // The size check keeps a lone quote character from counting as both the opening and the
    // closing one.
    if (path.size() >= 2 && ((path.startsWith('"') && path.endsWith('"')) ||
                             (path.startsWith('\'') && path.endsWith('\'')))) {
        path = path.mid(1, path.size() - 2);
    }
    if (path.startsWith(QStringLiteral("file://"))) {
        path = QUrl(path).toLocalFile();
    } else if (path == QStringLiteral("~") || path.startsWith(QStringLiteral("~/"))) {
        // Only the tilde is replaced, so ~/a becomes the home folder followed by /a. A form such
        // as ~name/a is left as it is.
        path.replace(0, 1, QDir::homePath());
    }
    return path;
}

// The text of the selected-file box as the bytes of a host path.
std::string hostPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// Gives the status line for a failed digest. Success has no text here and yields a null string, so
// callers check ok() first.
QString failureStatus(const FileDigestResult& result) {
    // The system's error text is in the locale's encoding, not necessarily UTF-8.
    const QString reason = QString::fromLocal8Bit(result.reason.c_str());
    switch (result.failure) {
    case FileDigestFailure::Open:
        return QStringLiteral("无法打开文件：%1").arg(reason);
    case FileDigestFailure::Locked:
        return QStringLiteral("无法读取文件：文件正被其他程序写入");
    case FileDigestFailure::Read:
        return QStringLiteral("读取文件出错：%1").arg(reason);
    case FileDigestFailure::Changed:
        return QStringLiteral("文件在计算时被修改过，请重新计算");
    case FileDigestFailure::Cancelled:
        return QStringLiteral("计算已取消");
    case FileDigestFailure::None:
        break;
    }
    return {};
}

} // namespace

TForm1::TForm1(std::optional<TextCodePage> codePage, QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral(" md5check    ver: 1.02"));

    m_pages = new QTabWidget;
    m_pages->setObjectName("pages");
    m_pages->addTab(buildFilePage(), QStringLiteral("计算文件"));
    m_pages->addTab(buildTextPage(), QStringLiteral("计算文字"));
    m_pages->addTab(buildAboutPage(), QStringLiteral("About"));
    setCentralWidget(m_pages);
    // Connected only after the tabs are added: the first addTab already changes the current page,
    // and setStatus would then use m_status before it is created.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int index) {
        // The status speaks of the page it was set on.
        setStatus(QString());
        if (index == kAboutPage) {
            fillAbout();
        }
    });

    m_status = new QLabel;
    m_status->setObjectName("statusText");
    statusBar()->addWidget(m_status, 1);
    statusBar()->setSizeGripEnabled(false);

    // Needs the text page to exist, because it ends in setCodePage, which clears m_textResult.
    buildMenu(std::move(codePage));

    // The label itself is the counter: each tick reads its number and writes it back plus one.
    // runFile sets it to 0 before starting the timer.
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_seconds->setText(QString::number(m_seconds->text().toInt() + 1));
    });

    setAcceptDrops(true);
    resize(QSize(441, 315).expandedTo(minimumSizeHint()));
}

// The thread object is a child of the form, and Qt aborts the program if a QThread is destroyed
// while running. So the digest is asked to stop and waited for before the children are deleted.
TForm1::~TForm1() {
    if (m_worker) {
        m_worker->cancel();
        m_worker->wait();
    }
}

QWidget* TForm1::buildFilePage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);

    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(new QLabel(QStringLiteral("选择文件：")));
    m_pathBox = new QLineEdit;
    m_pathBox->setObjectName("pathBox");
    // A path may be typed or pasted as well as chosen; Enter runs the digest.
    connect(m_pathBox, &QLineEdit::textEdited, this, [this](const QString& text) {
        // textEdited reports only the user's edits, not setText. A path set by selectFile
        // therefore skips typedPath, and a chosen file whose name really starts with a quote or a
        // space keeps it.
        m_selectedFile = typedPath(text);
        m_pathBox->setToolTip(m_selectedFile);
    });
    connect(m_pathBox, &QLineEdit::returnPressed, this, &TForm1::runFile);
    pathRow->addWidget(m_pathBox, 1);
    auto* browseButton = new QPushButton(QStringLiteral("..."));
    browseButton->setObjectName("browseButton");
    browseButton->setFixedWidth(browseButton->fontMetrics().horizontalAdvance("....") + 16);
    connect(browseButton, &QPushButton::clicked, this, &TForm1::browse);
    pathRow->addWidget(browseButton);
    m_runButton = new QPushButton(QStringLiteral("Run"));
    m_runButton->setObjectName("runButton");
    m_runButton->setToolTip(QStringLiteral("文件路径"));
    connect(m_runButton, &QPushButton::clicked, this, &TForm1::runFile);
    pathRow->addWidget(m_runButton);
    layout->addLayout(pathRow);

    auto* timeRow = new QHBoxLayout;
    m_busy = new BusyPicture;
    m_busy->setObjectName("busyPicture");
    // Hidden until runFile shows it; its size policy keeps the space in the row.
    m_busy->hide();
    timeRow->addWidget(m_busy);
    timeRow->addWidget(new QLabel(QStringLiteral("耗时[秒]：")));
    m_seconds = new QLabel(QStringLiteral("0"));
    m_seconds->setObjectName("secondsCounter");
    timeRow->addWidget(m_seconds);
    m_progress = new QLabel;
    m_progress->setObjectName("progressLabel");
    timeRow->addSpacing(12);
    timeRow->addWidget(m_progress);
    timeRow->addStretch(1);
    layout->addLayout(timeRow);

    m_resultBox = addDigestRow(layout, QStringLiteral("计算出的MD5值：[摘要]"), "resultBox",
                               "resultLength");
    m_expectedBox = addDigestRow(layout, QStringLiteral("正确的MD5值：[摘要]"), "expectedBox",
                                 "expectedLength");
    layout->addStretch(1);
    return page;
}

QWidget* TForm1::buildTextPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    m_textBox = new QPlainTextEdit;
    m_textBox->setObjectName("textBox");
    // Tab moves on to the next control instead of entering a tab character.
    m_textBox->setTabChangesFocus(true);
    layout->addWidget(m_textBox, 1);
    // Any edit makes the shown digest stale, so it is cleared. m_textResult is created further
    // down; that is fine because the lambda reads the member only when the text changes.
    connect(m_textBox, &QPlainTextEdit::textChanged, this, [this] { m_textResult->clear(); });

    auto* buttons = new QHBoxLayout;
    auto* runButton = new QPushButton(QStringLiteral("Run"));
    runButton->setObjectName("textRunButton");
    connect(runButton, &QPushButton::clicked, this, &TForm1::runText);
    buttons->addWidget(runButton);
    auto* clearButton = new QPushButton(QStringLiteral("Clear"));
    clearButton->setObjectName("clearButton");
    connect(clearButton, &QPushButton::clicked, this, [this] {
        m_textBox->clear();
        m_textResult->clear();
    });
    buttons->addWidget(clearButton);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    auto* resultRow = new QHBoxLayout;
    resultRow->addWidget(new QLabel(QStringLiteral("计算出的MD5值：[摘要]")));
    m_textResult = digestBox("textResult");
    m_textResult->setFrame(false);
    m_textResult->setReadOnly(true);
    resultRow->addWidget(m_textResult, 1);
    layout->addLayout(resultRow);
    return page;
}

QWidget* TForm1::buildAboutPage() {
    m_about = new QTextBrowser;
    m_about->setObjectName("aboutText");
    // The browser must not try to load a clicked link itself; the click is passed to the desktop,
    // which also handles the mailto: link.
    m_about->setOpenLinks(false);
    connect(m_about, &QTextBrowser::anchorClicked, this,
            [](const QUrl& url) { QDesktopServices::openUrl(url); });
    return m_about;
}

void TForm1::buildMenu(std::optional<TextCodePage> fromCommandLine) {
    QAction* about = menuBar()->addAction(QString::fromLatin1(kWebAddress));
    about->setObjectName("aboutAction");
    // Only switches the page; the currentChanged handler then fills it.
    connect(about, &QAction::triggered, this, [this] { m_pages->setCurrentIndex(kAboutPage); });

    QMenu* codePages = menuBar()->addMenu(QStringLiteral("代码页(&P)"));
    codePages->setObjectName("codePageMenu");
    m_codePageGroup = new QActionGroup(this);
    const TextCodePage locale = localeCodePage();

    struct Choice {
        TextCodePage codePage;
        QString label;
    };
    std::vector<Choice> choices{
        {locale, QStringLiteral("系统默认（%1）").arg(QString::fromStdString(locale.charset))}};
    // The first element names the pair type, which the braces after it take on. A page that
    // windowsCodePage rejects gets no menu entry.
    for (const auto& [number, name] : {std::pair{936, "简体中文 GBK"}, {932, "日文 Shift-JIS"}}) {
        if (std::optional<TextCodePage> page = windowsCodePage(number)) {
            choices.push_back({*page, QStringLiteral("%1：%2").arg(number).arg(QString::fromUtf8(name))});
        }
    }

    // The command line's page comes first, then the remembered one, then the locale's.
    TextCodePage initial = locale;
    if (fromCommandLine) {
        initial = *fromCommandLine;
    } else {
        // A missing setting reads as 0, which is also what choosing the locale's entry stores.
        // windowsCodePage rejects 0, so both cases keep the locale's page, as does a remembered
        // page that iconv no longer offers.
        const int remembered = QSettings().value(kCodePageKey, 0).toInt();
        if (std::optional<TextCodePage> page = windowsCodePage(remembered)) {
            initial = *page;
        }
    }
    // A page from the command line or the settings may be none of the standard choices. For 1252
    // an entry "1252：CP1252" is added, so the page in use always has a checked entry.
    const bool listed = std::any_of(choices.begin(), choices.end(), [&](const Choice& c) {
        return c.codePage.number == initial.number;
    });
    if (!listed) {
        choices.push_back({initial, QStringLiteral("%1：%2").arg(initial.number).arg(
                                        QString::fromStdString(initial.charset))});
    }

    for (const Choice& choice : choices) {
        QAction* action = codePages->addAction(choice.label);
        action->setCheckable(true);
        action->setData(choice.codePage.number);
        action->setChecked(choice.codePage.number == initial.number);
        m_codePageGroup->addAction(action);
        // Copied so that the lambda owns its page: choices is gone when this method returns.
        const TextCodePage page = choice.codePage;
        connect(action, &QAction::triggered, this, [this, page] { setCodePage(page, true); });
    }
    // Not remembered, so a page given on the command line holds for this run only.
    setCodePage(initial, false);
}

// Both start-up and the menu entries change the page through here, which keeps m_codePage and the
// shown digest in step. Only a menu choice is written to the settings.
void TForm1::setCodePage(const TextCodePage& codePage, bool remember) {
    m_codePage = codePage;
    if (remember) {
        QSettings().setValue(kCodePageKey, codePage.number);
    }
    // A digest shown for the old code page would not match the text any more.
    m_textResult->clear();
}

// Sets the path and the box together, because runFile reads m_selectedFile and not the box's text.
// The path is taken as it stands, without the clean-up typed paths get.
void TForm1::selectFile(const QString& path) {
    m_selectedFile = path;
    m_pathBox->setText(path);
    m_pathBox->setToolTip(path);
}

QString TForm1::statusText() const {
    return m_status->text();
}

void TForm1::setStatus(const QString& text) {
    m_status->setText(text);
}

void TForm1::showMessage(const QString& text) {
    QMessageBox::information(this, QStringLiteral("md5check"), text);
}

void TForm1::browse() {
    // The dialog opens in the folder of the current selection, if there is one.
    const QString start = m_selectedFile.isEmpty() ? QString() : QFileInfo(m_selectedFile).path();
    const QString path = QFileDialog::getOpenFileName(this, QString(), start,
                                                      QStringLiteral("所有文件 (*)"));
    // An empty path means the dialog was cancelled; the earlier selection then stays.
    if (!path.isEmpty()) {
        selectFile(path);
    }
}

// Accepts the drag if at least one address is a local file. Without acceptance here Qt delivers no
// drop.
void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); })) {
        event->acceptProposedAction();
    }
}

void TForm1::dropEvent(QDropEvent* event) {
    QStringList files;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) {
            files << url.toLocalFile();
        }
    }
    if (files.isEmpty()) {
        return;
    }
    event->acceptProposedAction();
    // The message is modal; once it is closed the first file is still selected and the rest are
    // ignored. Dropping only selects and does not start the digest.
    if (files.size() > 1) {
        showMessage(QStringLiteral("每次只能拖一个"));
    }
    selectFile(files.front());
}

// Resets the display and starts the digest on its own thread, so the window stays responsive. The
// method returns at once, and onFileDigestDone does the rest.
void TForm1::runFile() {
    if (m_selectedFile.isEmpty()) {
        showMessage(QStringLiteral("请选择文件"));
        return;
    }
    // The disabled button is not enough, since Enter in the path box calls this method too.
    if (m_worker) {
        return; // Run is disabled while a digest runs
    }
    m_busy->show();
    m_seconds->setText(QStringLiteral("0"));
    m_progress->clear();
    // Cleared now so that an earlier file's digest cannot be taken for this one's, even if the new
    // digest fails.
    m_resultBox->clear();
    setStatus(QString());
    m_timer.start();
    m_runButton->setEnabled(false);

    m_worker = new TrunThread(hostPath(m_selectedFile), this);
    connect(m_worker, &TrunThread::progress, this,
            [this](int percent) { m_progress->setText(QStringLiteral("%1%").arg(percent)); });
    // Connected before start, so that even a very short digest is not missed. The form lives in
    // the window's thread, so Qt queues the call and the slot runs there.
    connect(m_worker, &QThread::finished, this, &TForm1::onFileDigestDone);
    m_worker->start();
}

void TForm1::onFileDigestDone() {
    TrunThread* worker = m_worker;
    // Cleared before fileDigestDone is emitted, so a slot on that signal can already start the
    // next digest.
    m_worker = nullptr;
    // finished is emitted from the thread just before it ends; waiting makes sure it has really
    // stopped before the object is given up.
    worker->wait();
    // Copied, because the worker is given up for deletion on the next line.
    const FileDigestResult result = worker->result();
    worker->deleteLater();

    m_busy->hide();
    m_timer.stop();
    m_runButton->setEnabled(true);
    // On failure the result box stays empty and the status gives the cause. fileDigestDone is
    // emitted on both paths, after the window has been updated.
    if (!result.ok()) {
        setStatus(failureStatus(result));
        emit fileDigestDone();
        return;
    }
    const std::string digest = hexDigest(result.digest);
    m_resultBox->setText(QString::fromLatin1(digest.c_str()));
    // The expected digest is read now rather than at the start, so it can still be typed or pasted
    // while a long file is being read.
    const Comparison comparison = compareDigest(digest, m_expectedBox->text().toStdString());
    setStatus(fromView(comparisonStatus(comparison)));
    emit fileDigestDone();
}

void TForm1::runText() {
    // The raw text keeps no-break spaces (toPlainText would turn them into spaces); paragraph
    // and line separators are the line ends.
    QString text = m_textBox->document()->toRawText();
    // Paragraphs are separated by U+2029 and soft line breaks are U+2028. Both become LF, which
    // textMessage turns into CR LF: two paragraphs a and b are digested as "a\r\nb\r\n".
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    // toStdString gives UTF-8, which is why that is named as the source character set.
    const TextDigest digest = textDigest(text.toStdString(), "UTF-8", m_codePage);
    m_textResult->setText(QString::fromLatin1(digest.digest.c_str()));
    if (digest.replaced != 0) {
        setStatus(QStringLiteral("有 %1 个字符不在代码页 %2 中，已按“?”计算")
                      .arg(digest.replaced)
                      .arg(QString::fromStdString(m_codePage.charset)));
    }
}

void TForm1::fillAbout() {
    // Emptied first: showing the page again must not repeat the lines.
    m_about->clear();
    QTextCursor cursor(m_about->document());
    // Adds one line, as a link when a target is given. The first line uses the block an empty
    // document already has, so no blank line comes before it.
    const auto line = [&](const QString& text, const QString& target = QString()) {
        if (!cursor.atStart()) {
            cursor.insertBlock();
        }
        // A new format for each line keeps a link's colour and underline from spreading to the
        // plain lines after it.
        QTextCharFormat format;
        if (!target.isEmpty()) {
            format.setAnchor(true);
            format.setAnchorHref(target);
            format.setForeground(m_about->palette().color(QPalette::Link));
            format.setFontUnderline(true);
        }
        cursor.insertText(text, format);
    };
    line(QStringLiteral("\"\""));
    line(QString::fromLatin1(kWebAddress) + ' ', QString::fromLatin1(kWebAddress));
    line(QString::fromLatin1(kMailAddress) + ' ',
         QStringLiteral("mailto:") + QString::fromLatin1(kMailAddress));
    line(QStringLiteral("使用md5码（摘要）的意义："));
    line(QStringLiteral("MD5的全称是Message-Digest Algorithm 5（信息-摘要算法）"));
    line(QStringLiteral("大家在发布程序同时发布md5码，可防止他人下载错误的版本"));
    line(QStringLiteral("程序被修改过（如：被加了木马），这个程序的md5码就不会是正确的！"));
}
