#pragma once
// A byte limit for a line edit, counted in the game's code page, and the characters that
// page cannot hold kept out. The check sits in the edit's validator, so it sees every way
// text arrives: keys, an input method's commit, a paste, a drop, an undo.
//
// Only what a change inserts is judged; text the edit held before stays, even beyond the
// limit (a name given by the script may be longer than the player could type). Of the
// inserted text, characters the code page cannot hold are left out, and the rest is kept
// up to the first character that would pass the limit: a long paste is cut there. A change
// of which nothing can be taken does not happen.
#include <QString>
#include <QValidator>

#include <functional>

class QLineEdit;

namespace dialogs {

enum class Refusal {
    NotInCodePage, // the code page has no such character
    TooLong,       // the character would pass the byte limit
};

// The bytes the character (one code point, as UTF-16) takes in the code page; 0 when it
// does not convert there and back to itself, or is a control character.
int codePageBytes(const QString& character, int codePage);

// The text after an edit turned `before` into `after`, with the inserted part fitted to
// `limit` bytes; `cursor` is put after what was kept of the insertion. `refused` hears of
// the first character left out for each reason.
struct Fitted {
    QString text;
    int cursor = 0;
};
Fitted fitInsertion(const QString& before, const QString& after, int limit, int codePage,
                    const std::function<void(Refusal, const QString& character)>& refused = {});

class CodePageLimit : public QValidator {
    Q_OBJECT

public:
    // Limits `edit` (which becomes the parent) to `limit` bytes of the code page.
    CodePageLimit(QLineEdit* edit, int limit, int codePage);

    State validate(QString& input, int& pos) const override;

Q_SIGNALS:
    // Something the player gave was left out (window thread, during the edit's change).
    void refused(dialogs::Refusal why, const QString& character);

private:
    QString m_accepted; // the edit's text after its latest change
    int m_limit;
    int m_codePage;
};

} // namespace dialogs
