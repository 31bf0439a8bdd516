#include "script/Preprocessor.h"

#include "platform/CodePage.h"
#include "script/Attributes.h"
#include "script/MultiSearch.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace script {

namespace {

constexpr size_t npos = std::string_view::npos;

// Byte search. Every mark the preprocessor looks for begins with an ASCII byte that no
// trail byte of the code page takes ('<', '/'), so a bytewise match is a character match.
// memchr on the first byte: the cost is the distance to the match (a memmem call may look
// at the whole rest of the text, and the search is repeated from every directive).
size_t findBytes(std::string_view text, std::string_view needle, size_t from = 0) {
    if (from > text.size() || needle.size() > text.size() - from)
        return npos;
    if (needle.empty())
        return from;
    const char* base = text.data();
    const char* last = base + text.size() - needle.size(); // the last possible start
    for (const char* p = base + from; p <= last;) {
        p = static_cast<const char*>(std::memchr(p, needle[0], size_t(last - p) + 1));
        if (!p)
            return npos;
        if (std::memcmp(p + 1, needle.data() + 1, needle.size() - 1) == 0)
            return size_t(p - base);
        ++p;
    }
    return npos;
}

// The end of a directive whose '<' is at lt: the '>' that brings the nesting depth (1 after
// the '<') to 0, or the first CR; npos when the text ends first.
size_t scanDirectiveEnd(std::string_view text, size_t lt) {
    size_t depth = 1;
    for (size_t i = lt + 1; i < text.size(); ++i) {
        char c = text[i];
        if (c == '<') {
            ++depth;
        } else if (c == '>') {
            if (--depth == 0)
                return i;
        } else if (c == '\r') {
            return i;
        }
    }
    return npos;
}

// Directive ends with a memory for the last line of the text. A directive that runs to the
// end of the text proves that this tail holds no CR; its brackets are then matched once, so
// that a line of thousands of unfinished directives does not cost a scan each. Positions
// are kept as distances from the end of the text, which stay valid while the text changes
// only in front of them. Erasing a directive at the scan position only shortens the rest;
// text inserted there lies inside the remembered tail, so the tail must then shrink to what
// still follows the insertion (inserted).
class DirectiveEnds {
public:
    size_t find(std::string_view text, size_t lt) {
        size_t dist = text.size() - lt;
        if (m_valid && dist <= m_tail) {
            auto it = std::lower_bound(m_match.begin(), m_match.end(), dist,
                                       [](const std::pair<size_t, size_t>& m, size_t d) {
                                           return m.first > d;
                                       });
            if (it != m_match.end() && it->first == dist)
                return it->second == npos ? npos : text.size() - it->second;
        }
        size_t end = scanDirectiveEnd(text, lt);
        if (end == npos)
            remember(text, lt);
        return end;
    }
    // The text behind the scan position changed.
    void forget() { m_valid = false; }
    // Text was inserted in front of the last `following` bytes: only those are still the text
    // that was remembered.
    void inserted(size_t following) { m_tail = std::min(m_tail, following); }

private:
    void remember(std::string_view text, size_t lt) {
        m_match.clear();
        std::vector<size_t> open;
        for (size_t i = lt; i < text.size(); ++i) {
            if (text[i] == '<') {
                open.push_back(m_match.size());
                m_match.emplace_back(text.size() - i, npos);
            } else if (text[i] == '>' && !open.empty()) {
                m_match[open.back()].second = text.size() - i;
                open.pop_back();
            }
        }
        m_tail = text.size() - lt;
        m_valid = true;
    }

    // (distance of a '<', distance of its '>' or npos), in text order: distances descending.
    std::vector<std::pair<size_t, size_t>> m_match;
    size_t m_tail = 0;
    bool m_valid = false;
};

// After a directive's end: the run of CR, LF and '>' that is erased with it.
size_t runEnd(std::string_view text, size_t from) {
    while (from < text.size() && (text[from] == '\r' || text[from] == '\n' || text[from] == '>'))
        ++from;
    return from;
}

// The text as two parts: what lies before the scan position (final for this step) and the
// rest, kept at the end of a buffer so that inserting at the scan position and erasing
// behind it cost only what they insert or erase.
class ForwardText {
public:
    explicit ForwardText(std::string text) : m_buf(std::move(text)) { m_done.reserve(m_buf.size()); }
    // The scan position at pos of text.
    ForwardText(std::string text, size_t pos) : m_done(std::move(text)) {
        m_buf.assign(m_done, pos, npos);
        m_done.resize(pos);
    }
    ForwardText(ForwardText&&) = default;
    ForwardText& operator=(ForwardText&&) = default;

    size_t doneSize() const { return m_done.size(); }

    std::string_view rest() const { return std::string_view(m_buf).substr(m_restBegin); }
    size_t size() const { return m_done.size() + m_buf.size() - m_restBegin; }

    void keep(size_t n) {
        m_done.append(m_buf, m_restBegin, n);
        m_restBegin += n;
        m_consumed += n;
    }
    void drop(size_t n) {
        m_restBegin += n;
        m_consumed += n;
    }
    // How much of the original text lies behind the scan position (until text is inserted).
    size_t consumed() const { return m_consumed; }
    // Inserts at the scan position; the scan position stays before the inserted text.
    void insert(std::string_view text) {
        if (text.size() > m_restBegin) {
            size_t restSize = m_buf.size() - m_restBegin;
            size_t gap = std::max(text.size(), m_buf.size());
            std::string grown(gap + restSize, '\0');
            std::memcpy(grown.data() + gap, m_buf.data() + m_restBegin, restSize);
            m_buf = std::move(grown);
            m_restBegin = gap;
        }
        m_restBegin -= text.size();
        std::memcpy(m_buf.data() + m_restBegin, text.data(), text.size());
    }
    void replaceRest(std::string rest) {
        m_buf = std::move(rest);
        m_restBegin = 0;
    }
    std::string finish() {
        m_done.append(m_buf, m_restBegin, npos);
        m_buf.clear();
        return std::move(m_done);
    }

private:
    std::string m_done;
    std::string m_buf;
    size_t m_restBegin = 0;
    size_t m_consumed = 0;
};

struct Directive {
    size_t lt = 0;    // the '<', in the rest
    size_t after = 0; // behind the end character and the run after it
    std::string_view text; // between '<' and the end character
};

// Finds the next complete directive beginning with needle in the rest; text before it stays
// in place, an unfinished one is passed over behind its '<'.
bool nextDirective(ForwardText& t, std::string_view needle, DirectiveEnds& ends, Directive& d) {
    for (;;) {
        std::string_view rest = t.rest();
        size_t lt = findBytes(rest, needle);
        if (lt == npos)
            return false;
        size_t end = ends.find(rest, lt);
        if (end == npos) {
            t.keep(lt + 1);
            continue;
        }
        d.lt = lt;
        d.after = runEnd(rest, end + 1);
        d.text = rest.substr(lt + 1, end - lt - 1);
        return true;
    }
}

void eraseDirective(ForwardText& t, const Directive& d) {
    t.keep(d.lt);
    t.drop(d.after - d.lt);
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// The folder part of a name: through its last '\' or '/' (whole characters), or empty.
std::string_view folderOf(std::string_view name) {
    size_t cut = 0;
    for (size_t i = 0; i < name.size();) {
        size_t n = platform::charLength(name, i);
        if (n == 1 && isSeparator(name[i]))
            cut = i + 1;
        i += n;
    }
    return name.substr(0, cut);
}

// Where folder (a name's folder part) contains the program folder, ASCII letters folded and
// '\' and '/' taken as one; npos when it does not. Starts only at whole characters.
size_t findProgramFolder(std::string_view folder, std::string_view program) {
    auto same = [](char a, char b) {
        if (isSeparator(a) && isSeparator(b))
            return true;
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        return lower(a) == lower(b);
    };
    for (size_t i = 0; i + program.size() <= folder.size();) {
        size_t k = 0;
        while (k < program.size()) {
            // A double-byte character matches only as a whole, its bytes exactly.
            size_t n = platform::charLength(folder, i + k);
            if (n == 2) {
                if (k + 2 > program.size() || folder.compare(i + k, 2, program.substr(k, 2)) != 0)
                    break;
            } else if (!same(folder[i + k], program[k])) {
                break;
            }
            k += n;
        }
        if (k == program.size())
            return i;
        i += platform::charLength(folder, i);
    }
    return npos;
}

// How much copying the DEFINE and MACRO steps may do in all: eight times the size limit.
size_t workBound(const PreprocessOptions& options) {
    return options.maxSize > npos / 8 ? npos : options.maxSize * 8;
}

bool readFile(const PreprocessOptions& options, std::string_view name, std::string& text,
              std::string& resolved) {
    return options.source ? options.source(name, text, resolved)
                          : readResourceFile(name, text, resolved);
}

// Replaces every occurrence of from by to, left to right, never searching replaced text;
// pos follows the text it pointed at (into a replaced occurrence: its start). Answers false
// (and changes nothing) when there is nothing to replace or the result would be larger
// than limit.
bool replaceEverywhere(std::string& text, std::string_view from, std::string_view to, size_t& pos,
                       size_t limit) {
    if (from.empty())
        return false;
    std::vector<size_t> hits;
    for (size_t at = findBytes(text, from); at != npos; at = findBytes(text, from, at + from.size()))
        hits.push_back(at);
    if (hits.empty())
        return false;
    if (to.size() > from.size() &&
        (to.size() - from.size()) > (limit - std::min(limit, text.size())) / hits.size())
        return false;
    std::string out;
    out.reserve(text.size() - hits.size() * from.size() + hits.size() * to.size());
    size_t start = 0;
    size_t newPos = npos;
    for (size_t at : hits) {
        if (newPos == npos && pos <= at)
            newPos = out.size() + (pos - start);
        out.append(text, start, at - start);
        if (newPos == npos && pos < at + from.size())
            newPos = out.size();
        out.append(to);
        start = at + from.size();
    }
    if (newPos == npos)
        newPos = out.size() + (pos - start);
    out.append(text, start, npos);
    text = std::move(out);
    pos = newPos;
    return true;
}

} // namespace

std::string includeName(std::string_view fileName, std::string_view programFolder,
                        std::string_view src) {
    std::string_view folder = folderOf(fileName);
    if (folder.empty())
        return std::string(src);
    if (!programFolder.empty()) {
        size_t at = findProgramFolder(folder, programFolder);
        if (at != npos) {
            size_t cut = std::min(folder.size(), at + programFolder.size() + 1);
            folder = folder.substr(cut);
        }
    }
    std::string name(folder);
    name.append(src);
    return name;
}

std::string expandIncludes(std::string text, const PreprocessOptions& options) {
    ForwardText t(std::move(text));
    DirectiveEnds ends;
    // The files whose inserted text lies ahead of the scan position, innermost last, each
    // with the distance of its end from the end of the text.
    struct Region {
        std::string name;
        size_t endDistance;
    };
    std::vector<Region> open;
    std::string_view root = options.resolvedName.empty() ? options.fileName.view()
                                                         : options.resolvedName.view();
    Directive d;
    while (nextDirective(t, "<INCLUDE", ends, d)) {
        size_t distance = t.rest().size() - d.lt;
        while (!open.empty() && open.back().endDistance >= distance)
            open.pop_back();
        ScanString src = directiveAttribute(d.text, "SRC");
        eraseDirective(t, d);
        if (src.empty())
            continue;
        std::string name = includeName(options.fileName, options.programFolder, src);
        std::string inserted, resolved;
        if (!readFile(options, name, inserted, resolved))
            continue;
        bool cycle = textrules::equalsNoCase(resolved, root);
        for (const Region& r : open)
            cycle = cycle || textrules::equalsNoCase(resolved, r.name);
        if (cycle)
            continue; // a file is not expanded again inside itself
        normalizeLineEnds(inserted);
        if (inserted.size() > options.maxSize - std::min(options.maxSize, t.size()))
            continue;
        size_t endDistance = t.rest().size();
        ends.inserted(endDistance);
        t.insert(inserted);
        open.push_back(Region{std::move(resolved), endDistance});
    }
    return t.finish();
}

std::string applyDefinesInTurn(std::string text, const PreprocessOptions& options) {
    // Replacements can bring in new DEFINEs; the work of all passes together is bounded, and
    // DEFINEs past that bound are erased without replacing.
    size_t fuel = workBound(options);
    ForwardText t(std::move(text));
    DirectiveEnds ends;
    Directive d;
    while (nextDirective(t, "<DEFINE", ends, d)) {
        ScanString src = directiveAttribute(d.text, "src");
        ScanString dest = directiveAttribute(d.text, "dest");
        eraseDirective(t, d);
        if (src.empty() || dest.empty())
            continue;
        // A replacement reaches the whole text, in front of the scan position too: join the
        // two parts for it and split them again where the directive stood.
        if (t.size() > fuel)
            continue;
        fuel -= t.size();
        size_t pos = t.doneSize();
        std::string whole = t.finish();
        if (replaceEverywhere(whole, src, dest, pos, options.maxSize))
            ends.forget();
        t = ForwardText(std::move(whole), pos);
    }
    return t.finish();
}

namespace {

struct DefineDirective {
    size_t spanBegin = 0; // the directive with the run behind it, in the text before erasing
    size_t spanEnd = 0;
    size_t junction = 0;  // where it stood once every directive is erased
    ScanString src;
    ScanString dest;
};

// Whether text could overlap dest in some placement with every overlapping byte equal:
// only then can a later DEFINE match text that an earlier one put in. Counts its work.
bool canOverlap(std::string_view src, std::string_view dest, size_t& work) {
    work += src.size() * dest.size();
    for (ptrdiff_t k = 1 - ptrdiff_t(src.size()); k < ptrdiff_t(dest.size()); ++k) {
        size_t from = size_t(std::max<ptrdiff_t>(0, k));
        size_t to = size_t(std::min<ptrdiff_t>(ptrdiff_t(dest.size()), k + ptrdiff_t(src.size())));
        bool equal = true;
        for (size_t i = from; i < to && equal; ++i)
            equal = src[size_t(ptrdiff_t(i) - k)] == dest[i];
        if (equal)
            return true;
    }
    return false;
}

// All DEFINEs of the text in one pass. Each DEFINE replaces over the whole text as it stands
// after the ones before it; done one after the other that costs a pass over the text per
// DEFINE. When the DEFINEs cannot see each other's work (no later src can overlap an
// earlier dest, no src touches a directive, no replacement makes a "<DEFINE"), taking every
// occurrence of every src in the erased text, earlier DEFINEs first, gives the same text.
// Answers false, having changed nothing, where that cannot be shown; the caller then
// applies them in turn.
} // namespace

bool applyDefinesInOnePass(const std::string& text, const PreprocessOptions& options, std::string& result) {
    constexpr std::string_view kDefine = "<DEFINE";
    std::vector<DefineDirective> directives;
    ForwardText t(text);
    DirectiveEnds ends;
    for (;;) {
        std::string_view rest = t.rest();
        size_t lt = findBytes(rest, kDefine);
        if (lt == npos)
            break;
        size_t end = ends.find(rest, lt);
        if (end == npos)
            return false; // an unfinished DEFINE stays in the text, open to replacements
        size_t after = runEnd(rest, end + 1);
        DefineDirective d;
        d.spanBegin = t.consumed() + lt;
        d.spanEnd = t.consumed() + after;
        std::string_view directiveText = rest.substr(lt + 1, end - lt - 1);
        d.src = directiveAttribute(directiveText, "src");
        d.dest = directiveAttribute(directiveText, "dest");
        t.keep(lt);
        t.drop(after - lt);
        d.junction = t.doneSize();
        directives.push_back(std::move(d));
    }
    std::string erased = t.finish();

    std::vector<size_t> active; // indices of the DEFINEs that replace anything
    for (size_t i = 0; i < directives.size(); ++i) {
        if (!directives[i].src.empty() && !directives[i].dest.empty())
            active.push_back(i);
    }
    if (active.empty()) {
        result = std::move(erased);
        return true;
    }

    size_t work = 0;
    for (size_t a = 0; a < active.size(); ++a) {
        for (size_t b = 0; b < a; ++b) {
            if (canOverlap(directives[active[a]].src, directives[active[b]].dest, work))
                return false;
            if (work > (size_t(64) << 20))
                return false;
        }
    }

    std::vector<std::string> patterns;
    for (size_t i : active)
        patterns.push_back(directives[i].src.str());
    MultiSearch search;
    if (!search.build(patterns))
        return false;
    const size_t longest = search.longest();

    // No src may touch a later directive (or the run erased with it) in the text before
    // erasing: a DEFINE replaces while the ones behind it still stand in the text. (Its own
    // directive and those before it are gone by then.)
    std::vector<size_t> firstDirective(patterns.size(), npos);
    for (uint32_t p = 0; p < patterns.size(); ++p) {
        for (uint32_t q = 0; q <= p && firstDirective[p] == npos; ++q) {
            if (patterns[q] == patterns[p])
                firstDirective[p] = active[q];
        }
    }
    bool touches = false;
    for (size_t j = 0; j < directives.size() && !touches; ++j) {
        const DefineDirective& d = directives[j];
        size_t from = d.spanBegin >= longest ? d.spanBegin - longest + 1 : 0;
        size_t to = std::min(text.size(), d.spanEnd + longest);
        search.search(std::string_view(text).substr(from, to - from), [&](uint32_t p, size_t start) {
            size_t s = from + start, e = s + patterns[p].size();
            touches = firstDirective[p] < j && s <= d.spanEnd && e > d.spanBegin;
            return !touches;
        });
    }
    if (touches)
        return false;

    // Every occurrence in the erased text; none may straddle the place of a directive.
    std::vector<size_t> junctions;
    for (const DefineDirective& d : directives)
        junctions.push_back(d.junction);
    std::vector<std::vector<size_t>> starts(patterns.size());
    size_t occurrences = 0;
    bool straddles = false;
    const size_t occurrenceLimit = erased.size() * 4 + (size_t(1) << 20);
    search.search(erased, [&](uint32_t p, size_t start) {
        size_t end = start + patterns[p].size();
        auto j = std::upper_bound(junctions.begin(), junctions.end(), start);
        straddles = (j != junctions.end() && *j < end) || ++occurrences > occurrenceLimit;
        if (!straddles)
            starts[p].push_back(start);
        return !straddles;
    });
    if (straddles)
        return false;

    // Equal srcs share one pattern: the automaton reports the first of them.
    std::vector<uint32_t> patternOf(patterns.size());
    for (uint32_t p = 0; p < patterns.size(); ++p) {
        patternOf[p] = p;
        for (uint32_t q = 0; q < p; ++q) {
            if (patterns[q] == patterns[p]) {
                patternOf[p] = q;
                break;
            }
        }
    }

    // Earlier DEFINEs take their occurrences first, each left to right without overlap.
    struct Claim {
        size_t start;
        uint32_t rule; // index into active
    };
    std::vector<Claim> claims;
    std::vector<uint8_t> claimed(erased.size(), 0);
    for (uint32_t r = 0; r < active.size(); ++r) {
        size_t length = patterns[r].size();
        size_t lastEnd = 0;
        for (size_t s : starts[patternOf[r]]) {
            if (s < lastEnd)
                continue;
            bool free = true;
            for (size_t i = s; i < s + length && free; ++i)
                free = claimed[i] == 0;
            if (!free)
                continue;
            std::fill(claimed.begin() + ptrdiff_t(s), claimed.begin() + ptrdiff_t(s + length), 1);
            claims.push_back(Claim{s, r});
            lastEnd = s + length;
        }
    }
    std::sort(claims.begin(), claims.end(), [](const Claim& a, const Claim& b) { return a.start < b.start; });

    size_t size = erased.size();
    for (size_t c = 0; c < claims.size(); ++c) {
        const Claim& claim = claims[c];
        size_t end = claim.start + patterns[claim.rule].size();
        // Replacements of different DEFINEs close together could form a "<DEFINE" that one
        // of them, done in turn, would have seen.
        if (c + 1 < claims.size() && claims[c + 1].rule != claim.rule &&
            claims[c + 1].start < end + kDefine.size())
            return false;
        size += directives[active[claim.rule]].dest.size();
        size -= patterns[claim.rule].size();
    }
    if (size > options.maxSize)
        return false;

    std::string out;
    out.reserve(size);
    std::vector<std::pair<size_t, size_t>> inserted;
    size_t from = 0;
    for (const Claim& claim : claims) {
        out.append(erased, from, claim.start - from);
        std::string_view dest = directives[active[claim.rule]].dest;
        inserted.emplace_back(out.size(), out.size() + dest.size());
        out.append(dest);
        from = claim.start + patterns[claim.rule].size();
    }
    out.append(erased, from, npos);

    // A "<DEFINE" made by a replacement would have been carried out.
    for (auto [a, b] : inserted) {
        size_t windowFrom = a >= kDefine.size() ? a - kDefine.size() + 1 : 0;
        size_t windowTo = std::min(out.size(), b + kDefine.size() - 1);
        if (findBytes(std::string_view(out).substr(0, windowTo), kDefine, windowFrom) != npos)
            return false;
    }
    result = std::move(out);
    return true;
}

std::string applyDefines(std::string text, const PreprocessOptions& options) {
    std::string result;
    if (applyDefinesInOnePass(text, options, result))
        return result;
    return applyDefinesInTurn(std::move(text), options);
}

std::string expandMacros(std::string text, const PreprocessOptions& options) {
    // Copies of a body can hold further MACRO directives and uses: the work of all passes
    // together is bounded, and uses past that bound expand to nothing.
    size_t fuel = workBound(options);
    ForwardText t(std::move(text));
    DirectiveEnds ends;
    Directive d;
    while (nextDirective(t, "<MACRO", ends, d)) {
        ScanString name = directiveAttribute(d.text, "name");
        eraseDirective(t, d);
        // The body runs to "</MACRO>" (or the end) and goes with it and the run behind it.
        std::string_view rest = t.rest();
        size_t close = findBytes(rest, "</MACRO>");
        std::string body(rest.substr(0, close));
        t.drop(close == npos ? rest.size() : runEnd(rest, close + 8));
        // A macro without a name would take every tag for a use of it.
        if (name.empty())
            continue;
        rest = t.rest();
        if (rest.size() > fuel)
            continue;
        fuel -= rest.size();
        std::string use = "<" + name.str();
        std::string out;
        size_t from = 0;
        size_t budget = options.maxSize - std::min(options.maxSize, t.size());
        for (size_t at = findBytes(rest, use); at != npos; at = findBytes(rest, use, from)) {
            size_t gt = rest.find('>', at + use.size());
            if (gt == npos)
                break;
            std::string_view useText = rest.substr(at, gt + 1 - at);
            out.append(rest, from, at - from);
            from = runEnd(rest, gt + 1);
            if (body.size() > fuel)
                continue; // past the bound a use expands to nothing
            fuel -= body.size();
            std::string copy = body;
            size_t space = useText.find(' ');
            size_t eq = space == npos ? npos : useText.find('=', space + 1);
            if (eq != npos) {
                std::string_view parameter = useText.substr(space + 1, eq - space - 1);
                ScanString value = directiveAttribute(useText, parameter);
                size_t ignored = 0;
                replaceEverywhere(copy, parameter, value, ignored, npos);
            }
            if (copy.size() <= budget) {
                out.append(copy);
                budget -= copy.size();
            }
        }
        if (from == 0 && out.empty())
            continue; // no use: the rest stays as it is
        out.append(rest, from, npos);
        t.replaceRest(std::move(out));
        ends.forget();
    }
    return t.finish();
}

std::string removeCommentDirectives(std::string text) {
    ForwardText t(std::move(text));
    DirectiveEnds ends;
    Directive d;
    while (nextDirective(t, "<!", ends, d))
        eraseDirective(t, d);
    return t.finish();
}

std::string removeLineComments(std::string_view text) {
    // Erasing a comment never makes a new "//" in front of the next one: what follows the
    // erased part is a CR or the end, and a whole-line comment is preceded by a CR.
    std::string out;
    out.reserve(text.size());
    size_t from = 0;
    for (size_t at = findBytes(text, "//"); at != npos; at = findBytes(text, "//", from)) {
        out.append(text, from, at - from);
        size_t cr = text.find('\r', at);
        if (cr == npos) {
            from = text.size();
            break;
        }
        bool wholeLine = !out.empty() && out.back() == '\r';
        from = cr;
        if (wholeLine) {
            while (from < text.size() && text[from] == '\r')
                ++from;
        }
    }
    out.append(text, from, npos);
    return out;
}

std::string preprocess(std::string text, const PreprocessOptions& options) {
    normalizeLineEnds(text);
    text = expandIncludes(std::move(text), options);
    text = applyDefines(std::move(text), options);
    text = expandMacros(std::move(text), options);
    text = removeCommentDirectives(std::move(text));
    return removeLineComments(text);
}

} // namespace script
