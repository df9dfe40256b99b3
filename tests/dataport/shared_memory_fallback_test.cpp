// A shared_memory connection whose /dev/shm has no room for a record: the
// record goes whole through the ORB, with one line, and the segment is used
// again once a record fits. Ports of one process, in a child with a small
// /dev/shm of its own (the test program has no ORB, so the child may start one).
#include <rtm/DataInPort.h>
#include <rtm/DataOutPort.h>

#include "ConnectorProperties.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

enum ChildResult { kPassed = 0, kFailed = 1, kNoNamespace = 2 };

RTC::CameraImage image(unsigned short width, unsigned short height, unsigned char seed)
{
  RTC::CameraImage img;
  img.tm.sec = seed;
  img.tm.nsec = 0;
  img.width = width;
  img.height = height;
  img.bpp = 24;
  img.format = "";
  img.fDiv = 0;
  img.pixels.length(width * height * 3u);
  for (CORBA::ULong i = 0; i < img.pixels.length(); ++i)
    img.pixels[i] = static_cast<CORBA::Octet>(i * 7u + seed);
  return img;
}

int failed(const std::string& why)
{
  std::fprintf(stderr, "FAILED: %s\n", why.c_str());
  return kFailed;
}

// In the child: 1 MiB of /dev/shm, records of 1.5 MiB and of 12 KiB.
int writeThroughASmallDevShm()
{
  if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount("tmpfs", "/dev/shm", "tmpfs", 0, "size=1m") != 0)
    return kNoNamespace;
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
    RTC::dataport::setStringProperty(profile.properties, "dataport.interface_type", "shared_memory");
    if (in.connect(profile) != RTC::RTC_OK)
      result = failed("the shared_memory connection was refused");

    // Large, large again (no second line), small through the segment, large.
    const unsigned short sides[] = {720, 720, 64, 720};
    unsigned char seed = 0;
    for (unsigned short side : sides) {
      if (result != kPassed)
        break;
      written = image(side, side, ++seed);
      if (!out.write() || !in.read())
        result = failed("a record of side " + std::to_string(side) + " did not arrive");
      else if (read.pixels.length() != written.pixels.length() ||
               std::memcmp(read.pixels.get_buffer(), written.pixels.get_buffer(), written.pixels.length()) != 0 ||
               read.tm.sec != written.tm.sec)
        result = failed("a record of side " + std::to_string(side) + " arrived changed");
    }
    RTC::ConnectorProfileList_var connections = out.get_connector_profiles();
    if (result == kPassed &&
        (connections->length() != 1 || RTC::dataport::stringProperty(connections[0].properties, "status.sent") != "4"))
      result = failed("status.sent is not 4");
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
  char log_path[] = "shm-fallback-XXXXXX";
  const int log = mkstemp(log_path);
  ASSERT_GE(log, 0) << std::strerror(errno);
  std::fflush(stderr);
  const pid_t child = fork();
  ASSERT_GE(child, 0) << std::strerror(errno);
  if (child == 0) {
    dup2(log, 2);
    _exit(writeThroughASmallDevShm());
  }
  close(log);
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  std::stringstream text;
  text << std::ifstream(log_path).rdbuf();
  unlink(log_path);
  const std::string lines = text.str();
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status) << "\n" << lines;
  if (WEXITSTATUS(status) == kNoNamespace)
    GTEST_SKIP() << "cannot mount a small tmpfs on /dev/shm in a mount namespace of its own";
  ASSERT_EQ(kPassed, WEXITSTATUS(status)) << lines;
  // One line as the room runs out, one as it is back, one as it runs out again.
  EXPECT_EQ(2, countOf(lines, "no room in shared memory (")) << lines;
  EXPECT_EQ(1, countOf(lines, "room in shared memory again")) << lines;
}
