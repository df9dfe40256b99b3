// How much of an HTTP request has arrived, and the little of its head the
// gate needs before a worker sees it. Plain C++, tested without sockets.
#pragma once

#include <cstddef>
#include <map>
#include <string>

namespace tune {

// A request line and its headers together; more is refused (431).
constexpr std::size_t kMaxHeadBytes = 8192;

enum class HeadState {
    Incomplete, // wait for more bytes
    Complete, // requestBytes of the buffer are one whole request
    TooLarge, // the head exceeds kMaxHeadBytes
    Chunked, // a body of unknown length: not taken (411)
};

struct HeadScan {
    HeadState state = HeadState::Incomplete;
    std::size_t requestBytes = 0;
};

// Whether buffered holds a whole request: its head and, when it has a
// Content-Length of at most max_body, that many body bytes. A longer body
// counts as complete at the end of the head, for the server to refuse.
HeadScan scanRequest(const std::string& buffered, std::size_t max_body);

struct RequestHead {
    std::string method;
    std::string path; // the target without its query
    std::string query; // after '?', "" when none
    std::map<std::string, std::string> headers; // names in lower case
    std::string header(const std::string& lower_name) const;
    // The value of a query parameter ("" when absent), undecoded.
    std::string queryValue(const std::string& name) const;
};

// Reads the request line and headers of a complete head; false when they
// are malformed.
bool parseHead(const std::string& buffered, RequestHead& head);

} // namespace tune
