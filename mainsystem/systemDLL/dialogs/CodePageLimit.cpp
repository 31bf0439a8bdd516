#include "dialogs/CodePageLimit.h"

#include "platform/CodePage.h"

#include <QLineEdit>

#include <algorithm>
#include <string>

namespace dialogs {

namespace {

std::string utf8(const QString& s) {
    return s.toStdString();
}

int codePageLength(const QString& s, int codePage) {
    return static_cast<int>(platform::fromUtf8(utf8(s), codePage).size());
}

} // namespace

int codePageBytes(const QString& character, int codePage) {
    const bool pair =
        character.size() == 2 && character[0].isHighSurrogate() && character[1].isLowSurrogate();
    if (character.isEmpty() || (character[0].isSurrogate() && !pair))
        return 0; // half a pair is no character at all
    const char32_t u = character.toUcs4().front();
    if (u < 0x20 || u == 0x7F)
        return 0;
    const std::string original = utf8(character);
    const std::string bytes = platform::fromUtf8(original, codePage);
    // A character the page lacks comes back as '?', and one it maps only one way comes
    // back as another: either would store a name the player did not type.
    if (bytes.empty() || platform::toUtf8(bytes, codePage) != original)
        return 0;
    return static_cast<int>(bytes.size());
}

Fitted fitInsertion(const QString& before, const QString& after, int limit, int codePage,
                    const std::function<void(Refusal, const QString&)>& refused) {
    // The part of `after` that is new: what lies between the longest common beginning and
    // end, never splitting a surrogate pair.
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype head = 0;
    while (head < shorter && before[head] == after[head])
        ++head;
    if (head > 0 && head < after.size() && after[head].isLowSurrogate())
        --head;
    qsizetype tail = 0;
    while (tail < shorter - head &&
           before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    if (tail > 0 && after[after.size() - tail].isLowSurrogate())
        --tail;
    const QString inserted = after.mid(head, after.size() - head - tail);
    if (inserted.isEmpty())
        return {after, static_cast<int>(head)};

    const QString kept = after.left(head);
    const QString rest = after.right(tail);
    int used = codePageLength(kept, codePage) + codePageLength(rest, codePage);
    QString taken;
    bool notInPage = false;
    for (qsizetype i = 0; i < inserted.size();) {
        const qsizetype n = inserted[i].isHighSurrogate() && i + 1 < inserted.size() ? 2 : 1;
        const QString character = inserted.mid(i, n);
        i += n;
        const int bytes = codePageBytes(character, codePage);
        if (bytes == 0) {
            // Control characters (a pasted line break) go without a word.
            const char32_t u = character.toUcs4().front();
            if (u >= 0x20 && u != 0x7F && !notInPage) {
                notInPage = true;
                if (refused)
                    refused(Refusal::NotInCodePage, character);
            }
            continue;
        }
        if (used + bytes > limit) {
            if (refused)
                refused(Refusal::TooLong, character);
            break;
        }
        used += bytes;
        taken += character;
    }
    // Nothing of it taken: the change does not happen at all, so a refused character typed
    // over a selection leaves the selected text.
    if (taken.isEmpty())
        return {before, static_cast<int>(head)};
    return {kept + taken + rest, static_cast<int>(kept.size() + taken.size())};
}

CodePageLimit::CodePageLimit(QLineEdit* edit, int limit, int codePage)
    : QValidator(edit), m_accepted(edit->text()), m_limit(limit), m_codePage(codePage) {
    // The edit's text after every change it keeps is what the next change is judged against.
    QObject::connect(edit, &QLineEdit::textChanged, this,
                     [this](const QString& text) { m_accepted = text; });
}

QValidator::State CodePageLimit::validate(QString& input, int& pos) const {
    auto* self = const_cast<CodePageLimit*>(this);
    const Fitted fitted =
        fitInsertion(m_accepted, input, m_limit, m_codePage,
                     [self](Refusal why, const QString& c) { Q_EMIT self->refused(why, c); });
    if (fitted.text != input) {
        input = fitted.text;
        pos = fitted.cursor;
    }
    return Acceptable;
}

} // namespace dialogs
