/*
 * Turns text into the exact bytes to digest, then digests them. textMessage first makes the line
 * ends uniform and then converts the character set; textDigest hashes the result and passes on the
 * count of replaced characters.
 */
#include "core/TextDigest.h"

#include "core/Md5Digest.h"

ConvertedText textMessage(std::string_view text, const std::string& fromCharset,
                          const TextCodePage& codePage) {
    // Every code page offered keeps ASCII as it is (windowsCodePage checks it), so the line
    // ends can be written before the conversion.
    std::string source;
    // Only a guess at the room the added line ends need; the string grows if lines are short.
    source.reserve(text.size() + text.size() / 16 + 2);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(start, end - start);
        // Only one CR belongs to the line end; a further CR stays as text.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        source.append(line);
        source.append("\r\n");
        start = next;
    }
    return convertText(source, fromCharset, codePage.charset);
}

TextDigest textDigest(std::string_view text, const std::string& fromCharset,
                      const TextCodePage& codePage) {
    const ConvertedText message = textMessage(text, fromCharset, codePage);
    return {TMd5Digest().digestText(message.bytes), message.replaced};
}
