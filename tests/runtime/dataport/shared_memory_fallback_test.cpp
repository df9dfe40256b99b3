// A shared_memory connection whose /dev/shm has no room for a record: the
// record goes whole through the ORB, with one line, and the segment is used
// again once a record fits. Ports of one process, in a child with a small
// /dev/shm of its own (the test program has no ORB, so the child may start one).
#include <rtm/DataInPort.h>
#include <rtm/DataOutPort.h>

#include "dataport/ProfileProperties.h"
#include "ImageChecks.h"
#include "SmallDevShm.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

enum ChildResult { kPassed = 0, kFailed = 1 };

int failed(const std::string& why)
{
    std::fprintf(stderr, "FAILED: %s\n", why.c_str());
    return kFailed;
}

// In the child: 1 MiB of /dev/shm, records of 1.5 MiB and of 12 KiB.
int writeThroughASmallDevShm()
{
    int argc = 0;
    CORBA::ORB_var orb = CORBA::ORB_init(argc, nullptr);
    CORBA::Object_var root = orb->resolve_initial_references("RootPOA");
    PortableServer::POA_var poa = PortableServer::POA::_narrow(root);
    PortableServer::POAManager_var manager = poa->the_POAManager();
    manager->activate();
    int result = kPassed;
    {
        RTC::CameraImage written, read;
        RTC::OutPort<RTC::CameraImage> out("out", written);
        RTC::InPort<RTC::CameraImage> in("in", read);
        out.activatePort(poa);
        in.activatePort(poa);

        RTC::ConnectorProfile profile;
        profile.name = CORBA::string_dup("fallback");
        profile.connector_id = CORBA::string_dup("");
        profile.ports.length(2);
        profile.ports[0] = RTC::PortService::_duplicate(in.getPortRef());
        profile.ports[1] = RTC::PortService::_duplicate(out.getPortRef());
        RTC::dataport::setStringProperty(profile.properties, "dataport.interface_type",
                                         "shared_memory");
        if (in.connect(profile) != RTC::RTC_OK)
            result = failed("the shared_memory connection was refused");

        // Large, large again (no second line), small through the segment, large.
        const unsigned short sides[] = {720, 720, 64, 720};
        unsigned char seed = 0;
        for (unsigned short side : sides) {
            if (result != kPassed)
                break;
            written = patternImage(side, side, ++seed);
            if (!out.write() || !in.read())
                result = failed("a record of side " + std::to_string(side) + " did not arrive");
            else if (read.pixels.length() != written.pixels.length() ||
                     std::memcmp(read.pixels.get_buffer(), written.pixels.get_buffer(),
                                 written.pixels.length()) != 0 ||
                     read.tm.sec != written.tm.sec)
                result = failed("a record of side " + std::to_string(side) + " arrived changed");
        }
        RTC::ConnectorProfileList_var connections = out.get_connector_profiles();
        if (result == kPassed &&
            (connections->length() != 1 ||
             RTC::dataport::stringProperty(connections[0].properties, "status.sent") != "4" ||
             RTC::dataport::stringProperty(connections[0].properties, "status.whole") != "3"))
            result = failed("status.sent is not 4 or status.whole not 3");
        in.deactivatePort();
        out.deactivatePort();
    }
    orb->destroy();
    return result;
}

int countOf(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

} // namespace

TEST(SharedMemoryConnection, RecordsWithoutRoomInDevShmGoWholeWithOneLineEachWay)
{
    const SmallDevShmRun run = runWithSmallDevShm("1m", writeThroughASmallDevShm);
    if (!run.namespaceMade)
        GTEST_SKIP() << "cannot mount a small tmpfs on /dev/shm in a mount namespace of its own";
    ASSERT_EQ(0, run.signal) << run.output;
    ASSERT_EQ(kPassed, run.exitCode) << run.output;
    // One line as the room runs out, one as it is back, one as it runs out again.
    EXPECT_EQ(2, countOf(run.output, "no room in shared memory (")) << run.output;
    EXPECT_EQ(1, countOf(run.output, "room in shared memory again")) << run.output;
}
