// Where connections wait for a whole request: what counts as whole, and
// what the gate does with connections that are idle, slow, too long or
// many, over socket pairs.
#include "ConnectionGate.h"
#include "RequestHead.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using namespace tune;
using namespace std::chrono_literals;

TEST(RequestHead, WholeOnlyWithItsHeadAndItsBody)
{
    struct Case {
        std::string bytes;
        HeadState state;
        std::size_t requestBytes;
    };
    const std::string get = "GET / HTTP/1.1\r\nHost: a\r\n\r\n";
    const std::string post = "POST /api/set HTTP/1.1\r\nContent-Length: 4\r\n\r\n";
    const Case cases[] = {
        {"GET / HTTP/1.1\r\nHost: a\r\n", HeadState::Incomplete, 0},
        {get, HeadState::Complete, get.size()},
        {get + "GET /next", HeadState::Complete, get.size()}, // pipelined: the first only
        {"GET / HTTP/1.1\nHost: a\n\n", HeadState::Complete, 24},
        {post + "{\"a", HeadState::Incomplete, 0},
        {post + "{\"a\"}", HeadState::Complete, post.size() + 4},
        // Over the body bound: whole at the end of its head, for the server to refuse.
        {"POST / HTTP/1.1\r\nContent-Length: 99999\r\n\r\n", HeadState::Complete, 42},
        {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", HeadState::Chunked, 0},
        {"GET / HTTP/1.1\r\nX: " + std::string(kMaxHeadBytes, 'x'), HeadState::TooLarge, 0},
        {"GET / HTTP/1.1\r\nX: " + std::string(kMaxHeadBytes, 'x') + "\r\n\r\n",
         HeadState::TooLarge, 0},
    };
    for (const Case& c : cases) {
        const HeadScan scan = scanRequest(c.bytes, 16 * 1024);
        EXPECT_EQ(scan.state, c.state) << c.bytes.substr(0, 60);
        EXPECT_EQ(scan.requestBytes, c.requestBytes) << c.bytes.substr(0, 60);
    }
}

TEST(RequestHead, RequestLineHeadersAndQuery)
{
    RequestHead head;
    ASSERT_TRUE(parseHead("GET /stream.mjpg?a=1&token=abc HTTP/1.1\r\nHost: 127.0.0.1:80\r\n"
                          "X-Tune-Token:  t0 \r\n\r\n",
                          head));
    EXPECT_EQ(head.method, "GET");
    EXPECT_EQ(head.path, "/stream.mjpg");
    EXPECT_EQ(head.queryValue("token"), "abc");
    EXPECT_EQ(head.queryValue("b"), "");
    EXPECT_EQ(head.header("host"), "127.0.0.1:80");
    EXPECT_EQ(head.header("x-tune-token"), "t0");
    EXPECT_FALSE(parseHead("GARBAGE\r\n\r\n", head));
    EXPECT_FALSE(parseHead("GET / HTTP/1.1\r\nno colon here\r\n\r\n", head));
}

namespace {

// A gate with a short request time, collecting what it hands on.
struct GateHarness {
    explicit GateHarness(std::size_t max_waiting = 16)
        : gate(settings(max_waiting), [this](int fd, std::string bytes) {
            std::lock_guard<std::mutex> lock(mutex);
            handed.emplace_back(fd, std::move(bytes));
            changed.notify_all();
        })
    { }
    ~GateHarness()
    {
        gate.stop();
        for (auto& entry : handed)
            ::close(entry.first);
        for (int fd : clients)
            ::close(fd);
    }
    static GateSettings settings(std::size_t max_waiting)
    {
        GateSettings s;
        s.requestTime = 300ms;
        s.maxWaiting = max_waiting;
        return s;
    }
    // A connection: the client's end is returned, the server's end given to the gate.
    int connect(const std::string& already = "")
    {
        int ends[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        clients.push_back(ends[0]);
        gate.add(ends[1], already);
        return ends[0];
    }
    bool waitHanded(std::size_t count, std::chrono::milliseconds timeout = 2000ms)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, timeout, [&] { return handed.size() >= count; });
    }
    // What the server end sent before it closed ("" when still open after the wait).
    static std::string answerOf(int client, std::chrono::milliseconds timeout = 2000ms)
    {
        timeval tv{static_cast<long>(timeout.count() / 1000),
                   static_cast<long>(timeout.count() % 1000 * 1000)};
        ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        std::string text;
        char buffer[1024];
        ssize_t got;
        while ((got = ::recv(client, buffer, sizeof buffer, 0)) > 0)
            text.append(buffer, static_cast<std::size_t>(got));
        return got == 0 ? text + "<closed>" : text;
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<int, std::string>> handed;
    std::vector<int> clients;
    ConnectionGate gate;
};

void sendText(int fd, const std::string& text)
{
    ASSERT_EQ(::send(fd, text.data(), text.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(text.size()));
}

} // namespace

TEST(ConnectionGate, AWholeRequestIsHandedOnWithWhatFollowsIt)
{
    GateHarness h;
    const int client = h.connect();
    sendText(client, "GET / HTTP/1.1\r\n");
    std::this_thread::sleep_for(50ms);
    sendText(client, "Host: a\r\n\r\nGET /next");
    ASSERT_TRUE(h.waitHanded(1));
    EXPECT_EQ(h.handed[0].second, "GET / HTTP/1.1\r\nHost: a\r\n\r\nGET /next");
    // A kept-alive connection comes back with bytes of its next request.
    h.connect("GET /again HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(h.waitHanded(2));
    EXPECT_EQ(h.handed[1].second, "GET /again HTTP/1.1\r\n\r\n");
    EXPECT_EQ(h.gate.waiting(), 0u);
}

TEST(ConnectionGate, SlowTooLongIdleAndTooManyConnectionsAreEnded)
{
    GateHarness h(3);
    const int slow = h.connect();
    const int idle = h.connect();
    const int too_long = h.connect();
    const int one_too_many = h.connect();
    EXPECT_EQ(GateHarness::answerOf(one_too_many, 500ms).rfind("HTTP/1.1 503 ", 0), 0u);
    // A byte now and then does not keep it: the whole request has 300 ms.
    for (int i = 0; i < 5; ++i) {
        sendText(slow, "G");
        std::this_thread::sleep_for(50ms);
    }
    sendText(too_long, "GET / HTTP/1.1\r\nX: " + std::string(kMaxHeadBytes, 'x'));
    const std::string long_answer = GateHarness::answerOf(too_long);
    EXPECT_EQ(long_answer.rfind("HTTP/1.1 431 ", 0), 0u) << long_answer.substr(0, 80);
    const std::string slow_answer = GateHarness::answerOf(slow);
    EXPECT_EQ(slow_answer.rfind("HTTP/1.1 408 ", 0), 0u) << slow_answer;
    EXPECT_NE(slow_answer.find("did not arrive whole within"), std::string::npos);
    EXPECT_EQ(GateHarness::answerOf(idle), "<closed>"); // quietly
    EXPECT_EQ(h.handed.size(), 0u);
    EXPECT_EQ(h.gate.waiting(), 0u);
}
