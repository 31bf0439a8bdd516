#include "script/Tokenizer.h"

#include "script/TagTable.h"

#include <cstring>

namespace script {

namespace {
constexpr size_t npos = std::string_view::npos;
}

bool Tokenizer::next(Token& token) {
    token = Token{};
    // Tabs, '>' and CR are single bytes, so stepping over them is stepping by a character.
    while (m_pos < m_text.size()) {
        char c = m_text[m_pos];
        if (c == '\t' || c == '>') {
            ++m_pos;
            continue;
        }
        if (c == '\r') {
            if (!m_textMode) {
                ++m_pos;
                continue;
            }
            size_t next = m_pos + 1;
            while (next < m_text.size() && m_text[next] == '\t')
                ++next; // indentation after a line break
            token.code = tag::Text;
            if (next < m_text.size() && m_text[next] == '\r') {
                token.text = "\r\r";
                m_pos = next + 1;
                m_textMode = false;
            } else {
                token.text = "\r";
                m_pos = next;
            }
            return true;
        }
        if (c == '<')
            tag(token);
        else
            textRun(token);
        return true;
    }
    return false;
}

void Tokenizer::tag(Token& token) {
    const size_t lt = m_pos;
    // Bytewise: no trail byte of the code page is a quote, '>' or CR.
    size_t end = lt + 1;
    bool quoted = false;
    for (; end < m_text.size(); ++end) {
        char c = m_text[end];
        if (c == '"')
            quoted = !quoted;
        else if (quoted ? c == '\r' : c == '>')
            break;
    }
    std::string_view content = m_text.substr(lt + 1, end - (lt + 1));

    // The name is as long as the content without its CRs is up to its first space, taken
    // from the content as written: a CR inside the name therefore spoils it.
    size_t withoutCr = 0;
    size_t nameLength = npos;
    for (char c : content) {
        if (c == '\r')
            continue;
        if (c == ' ' && nameLength == npos)
            nameLength = withoutCr;
        ++withoutCr;
    }
    if (nameLength == npos)
        nameLength = withoutCr;

    token.code = tag::Unknown;
    token.text = m_text.substr(lt, end < m_text.size() ? end + 1 - lt : npos);
    if (withoutCr > 0) {
        if (const TagInfo* row = lookupTag(content.substr(0, nameLength))) {
            token.code = row->code;
            if (row->effect == TextMode::Set)
                m_textMode = true;
            else if (row->effect == TextMode::Clear)
                m_textMode = false;
        }
    }
    // Go on behind the next '>' at or after the end character; a tag cut off by a CR in
    // quotes loses what stands up to that '>'.
    size_t gt = end < m_text.size() ? m_text.find('>', end) : npos;
    m_pos = gt == npos ? m_text.size() : gt + 1;
}

void Tokenizer::textRun(Token& token) {
    m_textMode = true;
    const size_t start = m_pos;
    size_t lt = m_text.find('<', start);
    size_t limit = lt == npos ? m_text.size() : lt;
    size_t end = limit;
    // The first paragraph break before the next tag ends the run and belongs to it.
    const char* base = m_text.data();
    for (size_t at = start; at < limit;) {
        const void* cr = std::memchr(base + at, '\r', limit - at);
        if (!cr)
            break;
        size_t i = static_cast<size_t>(static_cast<const char*>(cr) - base);
        if (i + 1 < limit && base[i + 1] == '\r') {
            end = i + 2;
            m_textMode = false;
            break;
        }
        at = i + 1;
    }
    token.code = tag::Text;
    token.text = m_text.substr(start, end - start);
    m_pos = end;
}

} // namespace script
