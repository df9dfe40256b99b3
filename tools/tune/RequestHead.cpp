#include "RequestHead.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace tune {

namespace {

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string trimmed(const std::string& text)
{
    const std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos)
        return "";
    const std::size_t end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

// End of the head (after its blank line), npos when not there yet.
std::size_t headEnd(const std::string& buffered)
{
    const std::size_t crlf = buffered.find("\r\n\r\n");
    const std::size_t lf = buffered.find("\n\n");
    if (crlf == std::string::npos && lf == std::string::npos)
        return std::string::npos;
    if (lf == std::string::npos || (crlf != std::string::npos && crlf < lf))
        return crlf + 4;
    return lf + 2;
}

} // namespace

HeadScan scanRequest(const std::string& buffered, std::size_t max_body)
{
    HeadScan scan;
    const std::size_t end = headEnd(buffered);
    if (end == std::string::npos) {
        scan.state = buffered.size() > kMaxHeadBytes ? HeadState::TooLarge : HeadState::Incomplete;
        return scan;
    }
    if (end > kMaxHeadBytes) {
        scan.state = HeadState::TooLarge;
        return scan;
    }
    RequestHead head;
    parseHead(buffered.substr(0, end), head);
    if (lower(head.header("transfer-encoding")).find("chunked") != std::string::npos) {
        scan.state = HeadState::Chunked;
        return scan;
    }
    std::size_t body = 0;
    const std::string length = head.header("content-length");
    if (!length.empty()) {
        char* stop = nullptr;
        const unsigned long long value = std::strtoull(length.c_str(), &stop, 10);
        // Not a plain number, or too long: the server refuses it from the head.
        if (*stop == '\0' && length[0] != '-' && value <= max_body)
            body = static_cast<std::size_t>(value);
    }
    if (buffered.size() < end + body)
        return scan;
    scan.state = HeadState::Complete;
    scan.requestBytes = end + body;
    return scan;
}

std::string RequestHead::header(const std::string& lower_name) const
{
    auto found = headers.find(lower_name);
    return found == headers.end() ? "" : found->second;
}

std::string RequestHead::queryValue(const std::string& name) const
{
    std::size_t begin = 0;
    while (begin <= query.size()) {
        std::size_t end = query.find('&', begin);
        if (end == std::string::npos)
            end = query.size();
        const std::string pair = query.substr(begin, end - begin);
        const std::size_t equals = pair.find('=');
        if (pair.substr(0, equals) == name)
            return equals == std::string::npos ? "" : pair.substr(equals + 1);
        begin = end + 1;
    }
    return "";
}

bool parseHead(const std::string& buffered, RequestHead& head)
{
    head = RequestHead{};
    std::size_t line_end = buffered.find('\n');
    if (line_end == std::string::npos)
        return false;
    const std::string line = trimmed(buffered.substr(0, line_end));
    const std::size_t first = line.find(' ');
    const std::size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
    if (second == std::string::npos)
        return false;
    head.method = line.substr(0, first);
    const std::string target = line.substr(first + 1, second - first - 1);
    const std::size_t mark = target.find('?');
    head.path = target.substr(0, mark);
    head.query = mark == std::string::npos ? "" : target.substr(mark + 1);
    std::size_t begin = line_end + 1;
    while (begin < buffered.size()) {
        line_end = buffered.find('\n', begin);
        if (line_end == std::string::npos)
            line_end = buffered.size();
        const std::string header = buffered.substr(begin, line_end - begin);
        begin = line_end + 1;
        if (trimmed(header).empty())
            break;
        const std::size_t colon = header.find(':');
        if (colon == std::string::npos || colon == 0)
            return false;
        head.headers[lower(header.substr(0, colon))] = trimmed(header.substr(colon + 1));
    }
    return true;
}

} // namespace tune
