// The stream threads: streams of different sources share one cap, the one
// too many is told so in one line, and a viewer that leaves frees its place.
#include "StreamHub.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace tune;
using namespace std::chrono_literals;

namespace {

// A source that has a new picture every call, as a live stream has.
StreamSource pictures(const std::string& jpeg)
{
    auto picture = std::make_shared<const std::string>(jpeg);
    return [picture](std::uint64_t* sequence, std::chrono::milliseconds,
                     std::shared_ptr<const std::string>* out) {
        std::this_thread::sleep_for(5ms);
        ++*sequence;
        *out = picture;
        return true;
    };
}

// The viewer's end of a stream given to the hub.
struct Viewer {
    int fd = -1;
    explicit Viewer(StreamHub& hub, StreamSource source)
    {
        int ends[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
        fd = ends[0];
        hub.open(ends[1], std::move(source));
    }
    ~Viewer() { close(fd); }
    // What arrived within a while, at most limit bytes.
    std::string read(std::size_t limit = 4096)
    {
        std::string got;
        timeval timeout{2, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        char buffer[1024];
        while (got.size() < limit) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            got.append(buffer, static_cast<std::size_t>(n));
        }
        return got;
    }
};

TEST(StreamHub, StreamsOfEverySourceShareOneCap)
{
    StreamHub hub(3);
    std::vector<std::unique_ptr<Viewer>> viewers;
    viewers.emplace_back(new Viewer(hub, pictures("composite")));
    viewers.emplace_back(new Viewer(hub, pictures("camera A")));
    viewers.emplace_back(new Viewer(hub, pictures("camera C")));
    const char* shown[] = {"composite", "camera A", "camera C"};
    for (std::size_t i = 0; i < viewers.size(); ++i) {
        const std::string got = viewers[i]->read(512);
        EXPECT_EQ(got.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << got;
        EXPECT_NE(got.find("multipart/x-mixed-replace"), std::string::npos) << got;
        EXPECT_NE(got.find(shown[i]), std::string::npos) << got;
    }
    EXPECT_EQ(hub.active(), 3u);

    // A camera stream is one too many as well as a composite one.
    Viewer refused(hub, pictures("camera H"));
    const std::string answer = refused.read();
    EXPECT_EQ(answer.rfind("HTTP/1.1 503", 0), 0u) << answer;
    EXPECT_NE(answer.find("the images are streamed to 3 viewers already; close one and reload\n"),
              std::string::npos)
        << answer;
    EXPECT_EQ(answer.find("camera H"), std::string::npos) << answer;

    // A viewer that leaves frees its place.
    viewers.pop_back();
    for (int i = 0; i < 100 && hub.active() > 2; ++i)
        std::this_thread::sleep_for(20ms);
    EXPECT_EQ(hub.active(), 2u);
    viewers.emplace_back(new Viewer(hub, pictures("camera H")));
    EXPECT_NE(viewers.back()->read(512).find("camera H"), std::string::npos);
    viewers.clear();
    hub.stop();
    EXPECT_EQ(hub.active(), 0u);
}

} // namespace
