// md5check's window, driven as a player would on the offscreen platform. Message boxes are
// answered by the test, which records what they said.

#include "ui/BusyPicture.h"
#include "ui/TForm1.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>

#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Answers the next message box with OK and keeps its text.
class MessageBoxAnswerer : public QObject {
public:
    // QMessageBox::exec() runs an event loop of its own, so the call that raised the box does not
    // return until somebody closes it. The timer keeps firing inside that loop and does the
    // closing. The cast gives null when no modal widget is up or when it is another kind of
    // dialog, and the poll then just waits for its next turn.
    MessageBoxAnswerer() {
        connect(&m_poll, &QTimer::timeout, this, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                m_texts << box->text();
                box->accept();
            }
        });
        m_poll.start(10);
    }
    QStringList texts() const { return m_texts; }

private:
    QTimer m_poll;
    QStringList m_texts;
};

// QDesktopServices calls its handler by slot name, so open() must remain a slot taking a QUrl, and
// the class needs Q_OBJECT.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

// Searches the whole tree below parent. A child of the right name but another type counts as
// missing, and the run aborts there, so callers use the pointer without a check.
template <typename T> T* child(QObject* parent, const char* name) {
    T* found = parent->findChild<T*>(name);
    if (!found) {
        qFatal("no child %s", name);
    }
    return found;
}

// Line edits are tried first, then labels. A name that belongs to neither ends in child()'s abort.
QString text(TForm1& form, const char* name) {
    if (auto* edit = form.findChild<QLineEdit*>(name)) {
        return edit->text();
    }
    return child<QLabel>(&form, name)->text();
}

void clickRun(TForm1& form) {
    QTest::mouseClick(child<QPushButton>(&form, "runButton"), Qt::LeftButton);
}

// The checkable test matters for number 0: an ordinary action carries no data, its toInt() gives
// 0, and it would pass for code page 0.
QAction* codePageAction(TForm1& form, int number) {
    for (QAction* action : form.findChildren<QAction*>()) {
        if (action->isCheckable() && action->data().toInt() == number) {
            return action;
        }
    }
    qFatal("no code page action %d", number);
}

// sendEvent() delivers at once, so the mime data can live on the stack. When the drop raises a
// message box, this call returns only after the box is closed, so the caller needs a
// MessageBoxAnswerer beforehand. A failed QVERIFY leaves only this helper, not the calling test.
void drop(TForm1& form, const QStringList& files) {
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& file : files) {
        urls << QUrl::fromLocalFile(file);
    }
    mime.setUrls(urls);
    // A drop reaches the window only after it accepted the drag's entry, as in a real drag.
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent event(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &event);
}

// The QFile closes on return, which flushes its buffer, so a reader that opens the path afterwards
// finds all the bytes.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
    return path;
}

// A pipe the digest waits on until the test writes to it and lets go.
class HeldPipe {
public:
    // On Linux, opening a FIFO for both reading and writing does not wait for a partner. It also
    // keeps a write end open, so the worker's own open succeeds and its read blocks instead of
    // reporting end of file.
    explicit HeldPipe(const QTemporaryDir& dir) : m_path(dir.filePath("pipe")) {
        if (::mkfifo(QFile::encodeName(m_path).constData(), 0600) != 0) {
            qFatal("mkfifo failed");
        }
        m_fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR);
    }
    ~HeldPipe() { release(""); }
    QString path() const { return m_path; }
    // The bytes go in first and the close then brings the end of file, so the reader gets exactly
    // these bytes. The reader must already have the pipe open, since a FIFO drops its contents
    // when the last descriptor closes. Later calls, such as the destructor's, find m_fd at -1 and
    // do nothing.
    void release(const QByteArray& bytes) {
        if (m_fd >= 0) {
            if (!bytes.isEmpty() && ::write(m_fd, bytes.constData(), bytes.size()) != bytes.size()) {
                qFatal("pipe write failed");
            }
            ::close(m_fd);
            m_fd = -1;
        }
    }

private:
    QString m_path;
    int m_fd = -1;
};

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot named with _data fills the
// table for the test of the same name, which then runs once for each row. initTestCase() runs once
// before the tests and cleanup() after each of them.
class TForm1Test : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void pagesAndCaption();
    void runWithoutFile();
    void twoFilesDropped();
    void fileDigest_data();
    void fileDigest();
    void typedPath_data();
    void typedPath();
    void statusClearsWhenThePageChanges();
    void computingState();
    void unreadableFileReturnsToIdle();
    void closingWhileComputing();
    void textPage();
    void codePageMenu();
    void aboutPage();
};

// QSettings() picks its store by these two names, so they have to be set before the first window
// exists, and cleanup() then empties a store that belongs to the tests alone.
void TForm1Test::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    QApplication::setOrganizationName("md5check-test");
    QApplication::setApplicationName("md5check-test");
}

// Settings outlive a window: codePageMenu() leaves 932 remembered, and without this a later TForm1
// built with no code page would start with it.
void TForm1Test::cleanup() {
    QSettings().clear();
}

void TForm1Test::pagesAndCaption() {
    TForm1 form;
    QCOMPARE(form.windowTitle(), QString(" md5check    ver: 1.02"));
    auto* pages = child<QTabWidget>(&form, "pages");
    QCOMPARE(pages->count(), 3);
    QCOMPARE(pages->tabText(0), QString("计算文件"));
    QCOMPARE(pages->tabText(1), QString("计算文字"));
    QCOMPARE(pages->tabText(2), QString("About"));
    QVERIFY(!child<QLineEdit>(&form, "pathBox")->isReadOnly()); // a path may be typed
    QCOMPARE(child<QPushButton>(&form, "runButton")->toolTip(), QString("文件路径"));
    QCOMPARE(text(form, "secondsCounter"), QString("0"));
    QCOMPARE(text(form, "resultLength"), QString("长度"));
    QCOMPARE(text(form, "expectedLength"), QString("长度"));
    // isVisible() is false for every child of a window not yet shown, so the check on the picture
    // means something only after this.
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(!child<BusyPicture>(&form, "busyPicture")->isVisible());
}

void TForm1Test::runWithoutFile() {
    TForm1 form;
    form.show();
    // Has to exist before the click, because clickRun() does not return while the box is open.
    MessageBoxAnswerer answerer;
    clickRun(form);
    QCOMPARE(answerer.texts(), QStringList{"请选择文件"});
    QVERIFY(child<QPushButton>(&form, "runButton")->isEnabled());
    QVERIFY(!child<BusyPicture>(&form, "busyPicture")->isVisible());
}

void TForm1Test::twoFilesDropped() {
    QTemporaryDir dir;
    const QString first = writeFile(dir, "first.bin", "1");
    const QString second = writeFile(dir, "second.bin", "2");
    TForm1 form;
    form.show();
    {
        // The block ends this answerer before the next drop. Were it still polling, it could take
        // a box meant for the second one, whose empty list would then prove nothing.
        MessageBoxAnswerer answerer;
        drop(form, {first, second});
        QCOMPARE(answerer.texts(), QStringList{"每次只能拖一个"});
    }
    // The message does not reject the drop: the first of the two files is selected all the same.
    QCOMPARE(form.selectedFile(), first);
    QCOMPARE(text(form, "pathBox"), first);
    QCOMPARE(child<QLineEdit>(&form, "pathBox")->toolTip(), first);

    MessageBoxAnswerer answerer;
    drop(form, {second});
    QCOMPARE(form.selectedFile(), second);
    QVERIFY(answerer.texts().isEmpty());
}

void TForm1Test::fileDigest_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("digest");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("expectedLength");
    const QString equal = "计算出的MD5值 = 正确的MD5值:源文件没有被修改过";
    const QString different = "XXXXXX两个值不等XXXXXX";
    const QString empty = "d41d8cd98f00b204e9800998ecf8427e";
    // 32 digits and one space make the length 33: the label counts what was typed, while the
    // comparison ignores case and the trailing space.
    QTest::newRow("empty file, upper case with a space") << QByteArray() << empty.toUpper() + ' '
                                                         << empty << equal << "33";
    // With nothing typed the length label keeps its caption instead of showing 0, and an empty
    // expected value counts as a mismatch.
    QTest::newRow("empty expected box") << QByteArray() << QString() << empty << different
                                        << "长度";
    // Three read blocks, so the percentage passes through values below 100.
    QTest::newRow("large file, wrong digest")
        << QByteArray(3 << 20, 'a') << QString(32, '0') << "" << different << "32";
}

void TForm1Test::fileDigest() {
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    QFETCH(QString, digest);
    QFETCH(QString, status);
    QFETCH(QString, expectedLength);
    // An empty digest column means that the value is computed here from the content, as for the
    // large file.
    if (digest.isEmpty()) {
        digest = QString::fromLatin1(hexDigest(TMd5Digest().digest(content.toStdString())));
    }
    QTemporaryDir dir;
    TForm1 form;
    form.show();
    form.selectFile(writeFile(dir, "file.bin", content));
    if (!expected.isEmpty()) {
        QTest::keyClicks(child<QLineEdit>(&form, "expectedBox"), expected);
    }
    // The spy is connected before the click so that no emission is missed. wait() runs the event
    // loop, through which the window can hear of the result, and returns false after ten seconds.
    QSignalSpy done(&form, &TForm1::fileDigestDone);
    QSignalSpy started(child<QLineEdit>(&form, "resultBox"), &QLineEdit::textChanged);
    clickRun(form);
    QVERIFY(done.wait(10000));
    QCOMPARE(text(form, "resultBox"), digest);
    QCOMPARE(text(form, "resultLength"), QString("32"));
    QCOMPARE(text(form, "expectedLength"), expectedLength);
    QCOMPARE(form.statusText(), status);
    // An empty file has no size to take a percentage of, so its label stays blank.
    QCOMPARE(text(form, "progressLabel"), content.isEmpty() ? QString() : QString("100%"));
    QVERIFY(!child<BusyPicture>(&form, "busyPicture")->isVisible());
    QVERIFY(child<QPushButton>(&form, "runButton")->isEnabled());
}

void TForm1Test::typedPath_data() {
    QTest::addColumn<QString>("typed");    // %1 stands for the temporary folder
    QTest::addColumn<QString>("selected"); // the same
    QTest::newRow("as it is") << "%1/a b.bin" << "%1/a b.bin";
    QTest::newRow("spaces around") << "  %1/a b.bin \t" << "%1/a b.bin";
    QTest::newRow("pasted in quotes") << "\"%1/a b.bin\"" << "%1/a b.bin";
    // "%20" looks like a place marker to QString::arg() too, but one call replaces only the
    // lowest-numbered marker, here %1, and so the escaped space survives.
    QTest::newRow("a file address") << "file://%1/a%20b.bin" << "%1/a b.bin";
    // The typed text has no %1, so arg() leaves it unchanged. The folder comes from HOME, which
    // typedPath() points at the temporary folder.
    QTest::newRow("the home folder") << "~/a b.bin" << "%1/a b.bin";
}

void TForm1Test::typedPath() {
    QFETCH(QString, typed);
    QFETCH(QString, selected);
    QTemporaryDir dir;
    writeFile(dir, "a b.bin", "abc");
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(dir.path()));
    TForm1 form;
    form.show();
    auto* pathBox = child<QLineEdit>(&form, "pathBox");
    QTest::keyClicks(pathBox, typed.arg(dir.path()));
    // HOME goes back before the first check, because a failing QCOMPARE returns from the function
    // at once. It also means that "~" must be resolved while the text is typed: a later lookup
    // would find the old folder.
    qputenv("HOME", home);
    QCOMPARE(form.selectedFile(), selected.arg(dir.path()));
    QCOMPARE(pathBox->toolTip(), selected.arg(dir.path()));
    // Enter in the box runs the digest of what was typed.
    QSignalSpy done(&form, &TForm1::fileDigestDone);
    QTest::keyClick(pathBox, Qt::Key_Return);
    QVERIFY(done.wait(10000));
    QCOMPARE(text(form, "resultBox"), QString("900150983cd24fb0d6963f7d28e17f72"));
}

void TForm1Test::statusClearsWhenThePageChanges() {
    QTemporaryDir dir;
    TForm1 form;
    form.show();
    auto* pages = child<QTabWidget>(&form, "pages");
    form.selectFile(writeFile(dir, "file.bin", "abc"));
    QSignalSpy done(&form, &TForm1::fileDigestDone);
    clickRun(form);
    QVERIFY(done.wait(10000));
    // The expected box is empty, so the run ends in a mismatch. That gives the page change a
    // status to clear.
    QCOMPARE(form.statusText(), QString("XXXXXX两个值不等XXXXXX"));
    pages->setCurrentIndex(1);
    QCOMPARE(form.statusText(), QString());

    // The text page's own status goes the same way.
    codePageAction(form, 936)->trigger();
    // "a" exists in code page 936 and the emoji does not, so the status speaks of 1 character,
    // although the emoji takes two UTF-16 units in the QString.
    child<QPlainTextEdit>(&form, "textBox")->insertPlainText(QString::fromUtf8("a\xF0\x9F\x98\x80"));
    QTest::mouseClick(child<QPushButton>(&form, "textRunButton"), Qt::LeftButton);
    QVERIFY2(form.statusText().startsWith(QString("有 1 个字符")), qPrintable(form.statusText()));
    pages->setCurrentIndex(0);
    QCOMPARE(form.statusText(), QString());
}

void TForm1Test::computingState() {
    QTemporaryDir dir;
    // Declared before the form and so destroyed after it: if a check fails early, the window goes
    // while the pipe is still held.
    HeldPipe pipe(dir);
    TForm1 form;
    form.show();
    form.selectFile(pipe.path());
    // Old text makes the clearing visible. The box starts empty, so without it the next checks
    // could not tell a cleared box from an untouched one.
    child<QLineEdit>(&form, "resultBox")->setText("old");
    QSignalSpy done(&form, &TForm1::fileDigestDone);
    clickRun(form);

    auto* busy = child<BusyPicture>(&form, "busyPicture");
    QVERIFY(busy->isVisible());
    QVERIFY(!child<QPushButton>(&form, "runButton")->isEnabled());
    QCOMPARE(text(form, "resultBox"), QString());
    QCOMPARE(text(form, "resultLength"), QString("0"));
    QCOMPARE(text(form, "secondsCounter"), QString("0"));
    // The seconds counter and the picture move while the worker waits.
    const int frame = busy->frame();
    // The QTRY macros run the event loop between attempts, which lets the window's timers fire.
    // The limits leave slack: one second for a new frame, three for a counter that should reach 1
    // after one.
    QTRY_VERIFY_WITH_TIMEOUT(busy->frame() != frame, 1000);
    QTRY_COMPARE_WITH_TIMEOUT(text(form, "secondsCounter"), QString("1"), 3000);
    QVERIFY(done.isEmpty());

    // Three bytes fit in the pipe's buffer, so the write does not block the GUI thread. The digest
    // checked below is that of "abc".
    pipe.release("abc");
    QVERIFY(done.wait(5000));
    QCOMPARE(text(form, "resultBox"), QString("900150983cd24fb0d6963f7d28e17f72"));
    QVERIFY(!busy->isVisible());
    QVERIFY(child<QPushButton>(&form, "runButton")->isEnabled());
    QCOMPARE(form.statusText(), QString("XXXXXX两个值不等XXXXXX"));
}

void TForm1Test::unreadableFileReturnsToIdle() {
    QTemporaryDir dir;
    TForm1 form;
    form.show();
    // The folder exists but the file does not. Selecting it raises no error; the failure shows
    // only after the run, and fileDigestDone is emitted for it as well.
    form.selectFile(dir.filePath("missing.bin"));
    QSignalSpy done(&form, &TForm1::fileDigestDone);
    clickRun(form);
    QVERIFY(done.wait(5000));
    // The part after the colon is the system's own text for ENOENT.
    QCOMPARE(form.statusText(), QString("无法打开文件：No such file or directory"));
    QCOMPARE(text(form, "resultBox"), QString());
    QVERIFY(!child<BusyPicture>(&form, "busyPicture")->isVisible());
    QVERIFY(child<QPushButton>(&form, "runButton")->isEnabled());
}

void TForm1Test::closingWhileComputing() {
    QTemporaryDir dir;
    HeldPipe pipe(dir);
    // Held by pointer so that the window can be destroyed at a chosen moment, while the pipe is
    // still held. A destructor that waited for data would hang here, since the pipe is let go only
    // when the function ends.
    auto form = std::make_unique<TForm1>();
    form->show();
    form->selectFile(pipe.path());
    clickRun(*form);
    QVERIFY(!child<QPushButton>(form.get(), "runButton")->isEnabled());
    // The worker is waiting on the pipe: closing must stop it, not wait for the data.
    form.reset();
}

void TForm1Test::textPage() {
    // The code page is passed in, so the result does not depend on the locale or on a remembered
    // choice.
    TForm1 form(windowsCodePage(65001));
    form.show();
    child<QTabWidget>(&form, "pages")->setCurrentIndex(1);
    auto* box = child<QPlainTextEdit>(&form, "textBox");
    auto* run = child<QPushButton>(&form, "textRunButton");
    QTest::keyClicks(box, "abc");
    QTest::mouseClick(run, Qt::LeftButton);
    QCOMPARE(text(form, "textResult"), QString("c13b6afecf97ea6b38d21a8f5167fa1e"));

    // Return makes the text "abc\n", and with the "d" below it is "abc\nd", which is hashed as
    // "abc\r\nd\r\n".
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(text(form, "textResult"), QString()); // a change empties the result
    QTest::keyClicks(box, "d");
    QTest::mouseClick(run, Qt::LeftButton);
    QCOMPARE(text(form, "textResult"),
             QString::fromLatin1(TMd5Digest().digestText("abc\r\nd\r\n").c_str()));

    QTest::mouseClick(child<QPushButton>(&form, "clearButton"), Qt::LeftButton);
    QCOMPARE(box->toPlainText(), QString());
    QCOMPARE(text(form, "textResult"), QString());
}

void TForm1Test::codePageMenu() {
    {
        // This window is gone at the end of the block, so the 932 found afterwards can only come
        // from the stored settings.
        TForm1 form;
        QCOMPARE(form.codePage().number, 0); // the locale's character set at first
        auto* box = child<QPlainTextEdit>(&form, "textBox");
        box->setPlainText("中文\U0001F600");
        codePageAction(form, 936)->trigger();
        QCOMPARE(form.codePage().charset, std::string("CP936"));
        QTest::mouseClick(child<QPushButton>(&form, "textRunButton"), Qt::LeftButton);
        // The two Chinese characters become D6 D0 and CE C4, the emoji a single "?", and the line
        // end is added: seven bytes in all.
        QCOMPARE(text(form, "textResult"),
                 QString::fromLatin1(TMd5Digest().digestText("\xD6\xD0\xCE\xC4?\r\n").c_str()));
        QCOMPARE(form.statusText(), QString("有 1 个字符不在代码页 CP936 中，已按“?”计算"));
        codePageAction(form, 932)->trigger();
        QCOMPARE(text(form, "textResult"), QString()); // no longer the digest of this text
    }
    // The menu choice is remembered; the command line's choice wins for its run.
    QCOMPARE(TForm1().codePage().number, 932);
    // 932 is still stored at this point, so 1252 shows that the constructor's argument takes
    // precedence over it.
    TForm1 form(windowsCodePage(1252));
    QCOMPARE(form.codePage().number, 1252);
    QVERIFY(codePageAction(form, 1252)->isChecked());
}

void TForm1Test::aboutPage() {
    UrlRecorder recorder;
    // With this handler set, a click on an https link calls recorder.open() and starts no browser.
    QDesktopServices::setUrlHandler("https", &recorder, "open");
    TForm1 form;
    form.resize(600, 400);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto* pages = child<QTabWidget>(&form, "pages");
    auto* about = child<QTextBrowser>(&form, "aboutText");
    const QStringList lines{
        "\"\"",
        QString(TForm1::kWebAddress) + ' ',
        QString(TForm1::kMailAddress) + ' ',
        "使用md5码（摘要）的意义：",
        "MD5的全称是Message-Digest Algorithm 5（信息-摘要算法）",
        "大家在发布程序同时发布md5码，可防止他人下载错误的版本",
        "程序被修改过（如：被加了木马），这个程序的md5码就不会是正确的！",
    };
    // Two rounds show that opening the page again does not add the text a second time. Going back
    // to page 0 first makes the action switch the page each time.
    for (int shown = 0; shown < 2; ++shown) {
        pages->setCurrentIndex(0);
        child<QAction>(&form, "aboutAction")->trigger();
        QCOMPARE(pages->currentIndex(), 2);
        QCOMPARE(about->document()->toPlainText(), lines.join('\n'));
    }
    // Blocks count from 0, so 2 is the mail line and 1 the web address. At the start of a block
    // charFormat() gives the format of the character after the cursor, which is the link's.
    QTextCursor cursor(about->document()->findBlockByNumber(2));
    QCOMPARE(cursor.charFormat().anchorHref(), QString("mailto:") + TForm1::kMailAddress);

    cursor = QTextCursor(about->document()->findBlockByNumber(1));
    // Four characters in, the point lies well inside the link. cursorRect() answers in viewport
    // coordinates, hence the click on the viewport and not on the browser itself.
    cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 4);
    const QPoint onLink = about->cursorRect(cursor).center();
    QTest::mouseClick(about->viewport(), Qt::LeftButton, {}, onLink);
    QCOMPARE(recorder.opened, QList<QUrl>{QUrl(TForm1::kWebAddress)});
    // Handlers are global to the process, so it is taken out again.
    QDesktopServices::unsetUrlHandler("https");
}

// Makes a QApplication and runs the slots. The moc output has to be included after it because
// Q_OBJECT classes are defined in this source, one of them in an unnamed namespace that no other
// unit can reach.
QTEST_MAIN(TForm1Test)
#include "TForm1Test.moc"
