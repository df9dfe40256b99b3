// Files the programs read and write, given as a careless user would: rig
// files that are no rig, snapshot folders that cannot take a file, a disk
// that fills up during a snapshot. Each row: the line and the state after.
#include "BadInputPrograms.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

using namespace bad_input;

namespace {

// Files in a folder as the program sees it: through its mount namespace
// when it has one of its own.
std::vector<std::string> filesSeenBy(Process& program, const std::string& folder)
{
    const CommandResult ls = runProgram(
        "/usr/bin/nsenter",
        {"--target", std::to_string(program.pid()), "--mount", "--", "/bin/ls", "-A", folder});
    std::vector<std::string> names;
    std::size_t begin = 0;
    while (begin < ls.out.size()) {
        const std::size_t end = ls.out.find('\n', begin);
        names.push_back(ls.out.substr(begin, end - begin));
        begin = end == std::string::npos ? ls.out.size() : end + 1;
    }
    return names;
}

// A shell in a private mount namespace that mounts a tmpfs of `bytes` over
// the folder, then runs the program; empty when that cannot be made here.
std::vector<std::string> smallDiskWrapper(const std::string& folder, std::size_t bytes)
{
    if (runProgram("/usr/bin/unshare", {"-m", "--propagation", "private", "/bin/true"}).exitCode !=
        0)
        return {};
    return {"/usr/bin/unshare",
            "-m",
            "--propagation",
            "private",
            "/bin/sh",
            "-c",
            "mkdir -p " + folder + " && mount -t tmpfs -o size=" + std::to_string(bytes) +
                " skyplan-full " + folder + " && exec \"$@\"",
            "sh"};
}

class FileFaults : public ::testing::Test {
protected:
    NamingService ns;
    TempDir inputs{"inputs"};
};

struct RigCase {
    const char* what;
    std::string path; // the rig file given
    const char* expected; // in the "Camera SDK Load Error" line
};

TEST_F(FileFaults, RigFilesThatAreNoRigFailActivationWithOneShortLine)
{
    std::filesystem::create_directories(inputs.file("a-folder"));
    inputs.write("huge.txt", std::string(2 * 1024 * 1024, 'x'));
    inputs.write("long-keyword.txt", "camera \"NM33-1\"\n" + std::string(5000, 'k') + " 1\n");
    inputs.write("bad-value.txt", "camera \"NM33-1\"\nopen x\n");
    const RigCase cases[] = {
        {"a folder", inputs.file("a-folder"), ":0: the rig file is not a regular file"},
        {"a device", "/dev/zero", "/dev/zero:0: the rig file is not a regular file"},
        {"a 2 MB line", inputs.file("huge.txt"),
         ":0: the rig file has 2097152 bytes, more than the 1048576"},
        {"a 5000-character keyword", inputs.file("long-keyword.txt"), "... (5000 characters)\""},
        {"a missing file", inputs.file("missing.txt"), ":0: cannot open the rig file"},
        {"a value that is no number", inputs.file("bad-value.txt"), ":2: \"x\" is not an integer"},
    };
    for (const RigCase& c : cases) {
        SCOPED_TRACE(c.what);
        Program capture(ns, "OctograbComp", "Octograb0", {"camera.sdk.rig:" + c.path});
        const CommandResult activate = capture.rtctl({"activate", capture.instance()});
        ASSERT_TRUE(capture.waitForState("ERROR")) << capture.process().describe();
        ASSERT_TRUE(capture.process().waitForOutput("[ERROR MESSEGE]Camera SDK Load Error = "));
        EXPECT_NE(capture.process().stdoutText().find(c.expected), std::string::npos)
            << capture.process().describe();
        EXPECT_LT(longestLine(capture.process().output()), 400u);
        EXPECT_EQ(capture.process().count("[ERROR MESSEGE]"), 1) << capture.process().describe();
    }
}

TEST_F(FileFaults, TwoSlotsWithOneSerialAreAConfigurationErrorAtActivationAndWhenChanged)
{
    const Frames frames(inputs, "cam", 1);
    const std::string rig = writeRig(inputs, frames);
    {
        Program capture(ns, "OctograbComp", "Octograb0",
                        {"camera.sdk.rig:" + rig, "camera.source.loop:YES",
                         "conf.default.SerialNo_F:NM33-036236"});
        capture.rtctl({"activate", capture.instance()});
        EXPECT_TRUE(capture.waitForState("ERROR"));
        EXPECT_TRUE(capture.process().waitForOutput("[ERROR MESSEGE]Serial No Duplicate Error!! = "
                                                    "[C], [F]: SerialNo_C and SerialNo_F are both "
                                                    "\"NM33-036236\""))
            << capture.process().describe();
    }
    Program capture(ns, "OctograbComp", "Octograb0",
                    {"camera.sdk.rig:" + rig, "camera.source.loop:YES"});
    ASSERT_EQ(capture.rtctl({"activate", capture.instance()}).exitCode, 0);
    ASSERT_TRUE(capture.waitForState("ACTIVE"));
    ASSERT_EQ(
        capture.call("NM33CameraControlServ", "NM33CaptureTrigger", "ReqNM33CaptureTrigger", "1")
            .exitCode,
        0);
    ASSERT_EQ(
        capture.rtctl({"conf", capture.instance(), "set", "SerialNo_H", "NM33-036233"}).exitCode,
        0);
    EXPECT_TRUE(capture.waitForState("ERROR"));
    EXPECT_TRUE(
        capture.process().waitForOutput("[ERROR MESSEGE]Serial No Duplicate Error!! = [A], [H]"))
        << capture.process().describe();
}

TEST_F(FileFaults, ACaptureSnapshotOnAFullDiskLeavesNoFileOfTheSet)
{
    const Frames frames(inputs, "cam", 2);
    const std::string rig = writeRig(inputs, frames);
    // Room for about three of the eight files.
    std::vector<unsigned char> jpeg;
    cv::imencode(".jpg", frames.images[0], jpeg);
    const std::vector<std::string> wrapper =
        smallDiskWrapper("CaptureOutPut", (jpeg.size() * 3 + 4095) / 4096 * 4096);
    if (wrapper.empty())
        GTEST_SKIP() << "no private mount namespace with a tmpfs can be made here (unshare -m "
                        "needs root or user "
                        "namespaces)";
    Program capture(ns, "OctograbComp", "Octograb0",
                    {"camera.sdk.rig:" + rig, "camera.source.loop:YES"}, wrapper);
    ASSERT_EQ(capture.call("NM33CameraControlServ", "NM33CaptureMode", "SetNM33CaptureMode", "0")
                  .exitCode,
              0);
    ASSERT_EQ(capture.rtctl({"activate", capture.instance()}).exitCode, 0);
    ASSERT_TRUE(capture.waitForState("ACTIVE"));
    ASSERT_EQ(
        capture.call("NM33CameraControlServ", "NM33CaptureTrigger", "ReqNM33CaptureTrigger", "1")
            .exitCode,
        0);
    ASSERT_TRUE(capture.waitForState("ERROR")) << capture.process().describe();
    Process& process = capture.process();
    EXPECT_TRUE(process.waitForOutput("[ERROR MESSEGE]Camera Capture Error!!"))
        << process.describe();
    const std::string out = process.stdoutText();
    const std::size_t failed = out.find("[ERROR MESSEGE]Camera Capture File Create Error!!\n");
    ASSERT_NE(failed, std::string::npos) << process.describe();
    EXPECT_EQ(out.find("[ERROR MESSEGE]Camera Capture Snapshot Discarded: slot "),
              out.find('\n', failed) + 1)
        << process.describe();
    EXPECT_EQ(filesSeenBy(process, capture.dir().file("CaptureOutPut")), std::vector<std::string>{})
        << process.describe();
}

TEST_F(FileFaults, ACompositeSnapshotOnAFullDiskLeavesNoFile)
{
    const Frames frames(inputs, "cam", 3);
    const std::vector<std::string> wrapper = smallDiskWrapper("SkyplanOutPut", 16384);
    if (wrapper.empty())
        GTEST_SKIP() << "no private mount namespace with a tmpfs can be made here (unshare -m "
                        "needs root or user "
                        "namespaces)";
    Program composer(ns, "SkyplanComposerComp", "SkyplanComposer0", {}, wrapper);
    for (const auto& [object, operation, value] :
         {std::tuple{"SkyplanComposeMode", "SetSkyplanComposeMode", "1"},
          std::tuple{"SkyplanCaptureMode", "SetSkyplanCaptureMode", "0"}})
        ASSERT_EQ(composer.call("SkyplanControlServ", object, operation, value).exitCode, 0);
    ASSERT_EQ(composer.rtctl({"activate", composer.instance()}).exitCode, 0);
    std::vector<std::string> inject = {"inject", composer.port("MultiCaptureDataIn"), "--images"};
    inject.insert(inject.end(), frames.files.begin(), frames.files.end());
    ASSERT_EQ(composer.rtctl(inject).exitCode, 0);
    ASSERT_EQ(
        composer
            .call("SkyplanControlServ", "SkyplanCaptureTrigger", "ReqSkyplanCaptureTrigger", "1")
            .exitCode,
        0);
    ASSERT_TRUE(composer.waitForState("ERROR")) << composer.process().describe();
    EXPECT_TRUE(composer.process().waitForOutput("[ERROR MESSEGE]Skyplan File Create Error!!"));
    EXPECT_EQ(filesSeenBy(composer.process(), composer.dir().file("SkyplanOutPut")),
              std::vector<std::string>{})
        << composer.process().describe();
}

TEST_F(FileFaults, SnapshotFoldersThatArePlainFilesFailEverySnapshot)
{
    const Frames frames(inputs, "cam", 4);
    {
        Program capture(ns, "OctograbComp", "Octograb0",
                        {"camera.sdk.rig:" + writeRig(inputs, frames), "camera.source.loop:YES"});
        capture.dir().write("CaptureOutPut", "a file");
        ASSERT_EQ(
            capture.call("NM33CameraControlServ", "NM33CaptureMode", "SetNM33CaptureMode", "0")
                .exitCode,
            0);
        ASSERT_EQ(capture.rtctl({"activate", capture.instance()}).exitCode, 0);
        ASSERT_TRUE(capture.waitForState("ACTIVE"));
        capture.call("NM33CameraControlServ", "NM33CaptureTrigger", "ReqNM33CaptureTrigger", "1");
        EXPECT_TRUE(capture.waitForState("ERROR"));
        EXPECT_TRUE(
            capture.process().waitForOutput("[ERROR MESSEGE]Camera Capture File Create Error!!"));
    }
    Program composer(ns, "SkyplanComposerComp", "SkyplanComposer0", {});
    composer.dir().write("SkyplanOutPut", "a file");
    composer.call("SkyplanControlServ", "SkyplanComposeMode", "SetSkyplanComposeMode", "1");
    composer.call("SkyplanControlServ", "SkyplanCaptureMode", "SetSkyplanCaptureMode", "0");
    ASSERT_EQ(composer.rtctl({"activate", composer.instance()}).exitCode, 0);
    std::vector<std::string> inject = {"inject", composer.port("MultiCaptureDataIn"), "--images"};
    inject.insert(inject.end(), frames.files.begin(), frames.files.end());
    ASSERT_EQ(composer.rtctl(inject).exitCode, 0);
    composer.call("SkyplanControlServ", "SkyplanCaptureTrigger", "ReqSkyplanCaptureTrigger", "1");
    EXPECT_TRUE(composer.waitForState("ERROR"));
    EXPECT_TRUE(composer.process().waitForOutput("[ERROR MESSEGE]Skyplan File Create Error!!"));
}

} // namespace
