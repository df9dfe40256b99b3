// Connections between processes as their policies make them: stopped and
// gone readers, the subscription types, push and buffer policies, duplicate
// connections and a writer that ignores the negotiated byte order. Relay
// components and rtctl against a private omniNames on loopback.
#include "RelayPrograms.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace skyplan::test;

namespace {

// The lines of cat's output that describe the connection whose name holds
// `peer`: its Connection line and the property lines under it.
std::string connectionTo(const std::string& cat_output, const std::string& peer)
{
    std::size_t at = 0;
    while ((at = cat_output.find("  Connection: ", at)) != std::string::npos) {
        std::size_t end = cat_output.find("\n  Connection: ", at + 1);
        std::size_t port_end = cat_output.find("\nPort: ", at + 1);
        end = std::min(end, port_end);
        std::string block =
            cat_output.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (block.substr(0, block.find('\n')).find(peer) != std::string::npos)
            return block;
        at += 1;
    }
    return "";
}

using ConnectionPrograms = RelayPrograms;

TEST_F(ConnectionPrograms, AStoppedReaderHoldsNoOneAndReceivesAgainOnceResumed)
{
    // One writer, a live and a stopped reader per subscription type.
    Process& writer = startRelay("source", "writer", 30);
    rtctl({"activate", path("writer")});
    const std::vector<std::string> subscriptions = {"flush", "new", "periodic"};
    std::vector<Process*> stopped;
    for (const std::string& subscription : subscriptions) {
        for (const char* role : {"live", "stopped"}) {
            const std::string name = std::string(role) + "-" + subscription;
            Process& reader = startRelay("relay", name, 200);
            if (std::string(role) == "stopped")
                stopped.push_back(&reader);
            rtctl({"activate", path(name)});
            rtctl({"connect", path("writer") + ":imageOut", path(name) + ":imageIn", "--property",
                   "dataport.subscription_type=" + subscription, "--property",
                   "dataport.publisher.push_rate=60"});
        }
    }
    for (const std::string& subscription : subscriptions)
        ASSERT_TRUE(waitForCount("stopped-" + subscription, "status.received", 0, 10s))
            << subscription;

    for (Process* reader : stopped)
        ASSERT_TRUE(reader->signal(SIGSTOP));
    std::this_thread::sleep_for(500ms);
    std::vector<unsigned long long> live_before;
    for (const std::string& subscription : subscriptions)
        live_before.push_back(statusCount(cat("live-" + subscription), "status.received"));
    std::this_thread::sleep_for(1500ms);
    std::string writer_view = cat("writer");
    for (std::size_t i = 0; i < subscriptions.size(); ++i) {
        SCOPED_TRACE(subscriptions[i]);
        // The live readers kept receiving at the writer's rate; the stopped
        // ones' connections are marked and kept.
        EXPECT_GE(statusCount(cat("live-" + subscriptions[i]), "status.received"),
                  live_before[i] + 15);
        std::string held = connectionTo(writer_view, "stopped-" + subscriptions[i] + ".host_cxt");
        EXPECT_NE(std::string::npos, held.find("status.state: stalled")) << held;
    }
    EXPECT_NE(std::string::npos, rtctl({"state", path("writer")}).out.find("ACTIVE"));

    for (Process* reader : stopped)
        ASSERT_TRUE(reader->signal(SIGCONT));
    EXPECT_TRUE(writer.waitForCount("answers again", 3, 10s)) << writer.describe();
    for (const std::string& subscription : subscriptions) {
        SCOPED_TRACE(subscription);
        // Stopped readers still take the requests sent before they stopped;
        // what counts is that new records keep arriving.
        unsigned long long resumed = statusCount(cat("stopped-" + subscription), "status.received");
        EXPECT_TRUE(waitForCount("stopped-" + subscription, "status.received", resumed + 5, 10s));
        EXPECT_NE(std::string::npos,
                  connectionTo(cat("writer"), "stopped-" + subscription + ".host_cxt")
                      .find("status.state: ok"));
    }
    EXPECT_EQ(0, writer.count("dropped")) << writer.describe();
}

TEST_F(ConnectionPrograms, GoneReadersAndWritersAreForgottenOnBothSidesAfterTheGiveUpTime)
{
    const std::vector<std::string> give_up = {"-o", "dataport.give_up_time:2"};
    Process& writer = startRelay("source", "writer", 30, give_up);
    Process& killed = startRelay("relay", "killed", 200, give_up);
    Process& stopped = startRelay("relay", "stopped", 200, give_up);
    for (const char* name : {"writer", "killed", "stopped"})
        rtctl({"activate", path(name)});
    for (const char* reader : {"killed", "stopped"})
        rtctl({"connect", path("writer") + ":imageOut", path(reader) + ":imageIn"});
    ASSERT_TRUE(waitForCount("stopped", "status.received", 0, 10s));
    ASSERT_TRUE(waitForCount("killed", "status.received", 0, 10s));

    ASSERT_TRUE(killed.signal(SIGKILL));
    ASSERT_TRUE(stopped.signal(SIGSTOP));
    // Each is marked stalled at once and dropped after the give-up time.
    EXPECT_TRUE(writer.waitForCount("stalled", 2, 5s)) << writer.describe();
    EXPECT_TRUE(writer.waitForCount("dropped", 2, 15s)) << writer.describe();
    EXPECT_TRUE(waitForNoConnection("writer", 5s)) << cat("writer");

    // Resumed, the stopped reader forgets it too: told by the writer's
    // notify_disconnect waiting in its socket, or finding that its writer no
    // longer lists the connection.
    ASSERT_TRUE(stopped.signal(SIGCONT));
    EXPECT_TRUE(waitForNoConnection("stopped", 10s)) << cat("stopped");

    // A reader whose writer process is gone forgets the connection as well.
    Process& reader = startRelay("relay", "orphan", 200, give_up);
    rtctl({"activate", path("orphan")});
    rtctl({"connect", path("writer") + ":imageOut", path("orphan") + ":imageIn"});
    ASSERT_TRUE(waitForCount("orphan", "status.received", 0, 10s));
    ASSERT_TRUE(writer.signal(SIGKILL));
    EXPECT_TRUE(waitForNoConnection("orphan", 15s)) << cat("orphan");
    EXPECT_TRUE(reader.waitForOutput("dropped: its writer")) << reader.describe();
}

TEST_F(ConnectionPrograms, PoliciesShapeWhatReachesTheReader)
{
    startRelay("source", "writer", 200);
    startRelay("relay", "active", 200);
    startRelay("relay", "inactive", 200); // never reads its InPort
    rtctl({"activate", path("writer")});
    rtctl({"activate", path("active")});

    struct Counts {
        unsigned long long written, sent, dropped, received;
    };
    struct Case {
        const char* what;
        const char* reader;
        std::vector<std::string> properties;
        bool (*holds)(const Counts&);
    };
    const Case cases[] = {
        {"flush sends every record",
         "active",
         {"dataport.subscription_type=flush"},
         [](const Counts& c) { return c.dropped == 0 && c.sent + 1 >= c.written; }},
        {"new, all, sends every record",
         "active",
         {"dataport.subscription_type=new", "dataport.publisher.push_policy=all",
          "dataport.buffer.length=64"},
         [](const Counts& c) { return c.dropped == 0 && c.sent + 64 >= c.written; }},
        {"periodic 10 Hz, new, sends the newest",
         "active",
         {"dataport.subscription_type=periodic", "dataport.publisher.push_rate=10"},
         [](const Counts& c) {
             return c.sent >= 5 && c.sent * 4 < c.written && c.dropped + c.sent + 8 >= c.written;
         }},
        {"periodic 20 Hz, fifo, one per period",
         "active",
         {"dataport.subscription_type=periodic", "dataport.publisher.push_rate=20",
          "dataport.publisher.push_policy=fifo"},
         [](const Counts& c) { return c.sent >= 5 && c.sent * 3 < c.written; }},
        {"periodic, skip 1, every other record",
         "active",
         {"dataport.subscription_type=periodic", "dataport.publisher.push_rate=20",
          "dataport.publisher.push_policy=skip", "dataport.publisher.skip_count=1",
          "dataport.outport.buffer.length=200"},
         [](const Counts& c) {
             return c.sent * 10 > c.written * 3 && c.sent * 10 < c.written * 7;
         }},
        {"InPort of 3, overwrite, keeps taking",
         "inactive",
         {"dataport.inport.buffer.length=3"},
         [](const Counts& c) { return c.dropped == 0 && c.received > 50; }},
        {"InPort of 3, do_nothing, refuses once full",
         "inactive",
         {"dataport.inport.buffer.length=3", "dataport.inport.buffer.write.full_policy=do_nothing"},
         [](const Counts& c) { return c.received == 3 && c.dropped + 3 + 1 >= c.written; }},
        {"InPort of 2, block, refuses after its timeout",
         "inactive",
         {"dataport.inport.buffer.length=2", "dataport.inport.buffer.write.full_policy=block",
          "dataport.inport.buffer.write.timeout=0.02"},
         [](const Counts& c) { return c.received == 2 && c.dropped > 10; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {"connect", path("writer") + ":imageOut",
                                         path(c.reader) + ":imageIn"};
        for (const std::string& property : c.properties) {
            args.push_back("--property");
            args.push_back(property);
        }
        rtctl(args);
        std::this_thread::sleep_for(1500ms);
        std::string written_view = connectionTo(cat("writer"), std::string(c.reader) + ".host_cxt");
        std::string read_view = cat(c.reader);
        Counts counts = {
            statusCount(written_view, "status.written"), statusCount(written_view, "status.sent"),
            statusCount(written_view, "status.dropped"), statusCount(read_view, "status.received")};
        EXPECT_GT(counts.written, 20u) << written_view;
        EXPECT_TRUE(c.holds(counts))
            << "written " << counts.written << " sent " << counts.sent << " dropped "
            << counts.dropped << " received " << counts.received;
        rtctl({"disconnect", path("writer") + ":imageOut", path(c.reader) + ":imageIn"});
        if (std::string(c.reader) == "inactive") {
            // Empties the held records for the next case.
            rtctl({"activate", path("inactive")});
            std::this_thread::sleep_for(100ms);
            rtctl({"deactivate", path("inactive")});
        }
    }
}

TEST_F(ConnectionPrograms, DuplicatesAndValuesNotUnderstoodAreRefusedWithAClearLine)
{
    Process& writer = startRelay("source", "writer", 50);
    startRelay("relay", "reader", 200);
    const std::string out = path("writer") + ":imageOut";
    const std::string in = path("reader") + ":imageIn";
    rtctl({"connect", out, in});

    // The same two ports, in either order, whatever the properties.
    for (const auto& args : {std::vector<std::string>{"connect", out, in},
                             std::vector<std::string>{"connect", in, out, "--property",
                                                      "dataport.subscription_type=new"}}) {
        CommandResult refused = rtctl(args, 1);
        EXPECT_NE(std::string::npos, refused.err.find("are already connected"))
            << refused.describe();
        EXPECT_NE(std::string::npos, refused.err.find("dataport.allow_dup_connection=YES"))
            << refused.describe();
    }
    rtctl({"connect", in, out, "--property", "dataport.allow_dup_connection=YES"});
    std::string listed = cat("writer");
    EXPECT_NE(std::string::npos, listed.find("Connection:", listed.find("Connection:") + 1))
        << listed;

    rtctl({"disconnect", out, in}); // both connections
    CommandResult refused =
        rtctl({"connect", out, in, "--property", "dataport.publisher.push_policy=most"}, 1);
    EXPECT_NE(std::string::npos, refused.err.find("dataport.publisher.push_policy \"most\""))
        << refused.describe();
    EXPECT_EQ(1, std::count(refused.err.begin(), refused.err.end(), '\n')) << refused.describe();

    CommandResult warned = rtctl({"connect", out, in, "--property", "dataport.colour=blue"});
    EXPECT_NE(std::string::npos, warned.err.find("dataport.colour")) << warned.describe();
    EXPECT_TRUE(writer.waitForOutput("unknown connection property dataport.colour"))
        << writer.describe();

    // A block timeout beyond the stall bound is capped, with one line.
    rtctl({"disconnect", out, in});
    rtctl({"connect", out, in, "--property", "dataport.subscription_type=new", "--property",
           "dataport.buffer.write.full_policy=block"});
    EXPECT_TRUE(writer.waitForOutput("capped at 0.1 s")) << writer.describe();
}

TEST_F(ConnectionPrograms, AWriterThatIgnoresTheNegotiatedByteOrderIsReadAsItSends)
{
    std::string ior_file = m_work->file("reader.ior");
    Process& reader = startRelay("relay", "reader", 200, {"-o", "manager.ior_file:" + ior_file});
    CommandResult sent =
        runProgram(binPath("littleendian_writer"), {ior_file, "imageIn", "5"}, 30s);
    EXPECT_EQ(0, sent.exitCode) << sent.describe();
    EXPECT_NE(std::string::npos, sent.out.find("sent 5 of 5")) << sent.describe();
    EXPECT_EQ(1, reader.count("sends little-endian records although big was negotiated"))
        << reader.describe();
}

} // namespace
